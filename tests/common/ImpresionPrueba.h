#pragma once
// Printing an application for the tests: a program folder with the templates the build makes, an
// application record with its four lists, the save-and-print through GuardadoWord to a PDF file,
// and what a reader of the printed copy sees: each page's text (pdftotext) and the barcodes read
// from each page rendered by pdftoppm.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "CodigoBarrasLectura.h"
#include "CodigoBarrasSolicitud.h"
#include "GuardadoWord.h"
#include "PlantillasPrueba.h"
#include "TablasCatalogo.h"

namespace marbel::pruebas {

// The key and printing time that start every barcode of the applications printed here: DNI
// 12345678Z, body A5 (its second character padded to 5), group A, and the tests' fixed clock.
inline const QByteArray kClaveImpresa = "12345678Z00005A12/03/202410:30:00";

// The first page's record of the application ImpresionPrueba prints, as its barcode carries it:
// "Peña & Cía" with the "&" blanked and the letters escaped, the birth date 03/04/2001 as
// 20010403, body A5 and group A, no current post (fields 26 and 28 empty).
inline const QByteArray kRegistroImpreso =
    "N|Pe&na   C&ia||Luc&ia|12345678Z|20010403||N|||||N|||||||A5|A||O||00000000|||||||||N||||00000000|";

// The code of the n-th post of the lists made here.
inline QString CodigoPlaza(int n)
{
    return QString::number(4000 + n).rightJustified(5, QLatin1Char('0'));
}

// What the barcode of a page of posts holds: "W" (Vacantes only), the key, the list's letter, the
// page number, each row's order and code, and "F".
inline QByteArray TextoPaginaPlazas(bool vacantes, int pagina, int desde, int hasta)
{
    QByteArray t = (vacantes ? "W" : "") + kClaveImpresa + (vacantes ? "V" : "R") +
                   QByteArray::number(pagina).rightJustified(3, '0');
    for (int i = desde; i <= hasta; ++i)
        t += QByteArray::number(i).rightJustified(4, '0') + CodigoPlaza(i).toLatin1();
    return t + "F";
}

// The record of the personal page, with the controls the barcode record and the key read.
inline RegistroSolicitud RegistroImpresion()
{
    using Tipo = CampoSolicitud::Tipo;
    RegistroSolicitud r;
    const auto campo = [&](const char* control, const char* clave, Tipo tipo) {
        CampoSolicitud c;
        c.control = QString::fromLatin1(control);
        c.clave = QString::fromLatin1(clave);
        c.tipo = tipo;
        r.campos.push_back(c);
    };
    campo("txtApellido1", "PRIMERAPELLIDO", Tipo::Texto);
    campo("txtApellido2", "SEGUNDOAPELLIDO", Tipo::Texto);
    campo("txtNombre", "NOMBRE", Tipo::Texto);
    campo("txtDNI", "NDNI", Tipo::Texto);
    campo("txtFecNacimiento", "FECHANACIMIENTO", Tipo::Texto);
    campo("txtDomicilio", "DOMICILIO", Tipo::Texto);
    campo("cboCuerpo", "CUERPOOESCALA", Tipo::Lista);
    campo("cboGrupo", "GRUPO", Tipo::Lista);
    campo("optVoluntario", "VOLUNTARIO", Tipo::Opcion);
    campo("optForzoso", "FORZOSO", Tipo::Opcion);
    campo("OptSi", "", Tipo::Opcion);
    campo("OptNo", "", Tipo::Opcion);
    const auto fija = [&](const char* control, const QString& texto, const QString& valor) {
        r.Control(QString::fromLatin1(control))->texto = texto;
        r.Control(QString::fromLatin1(control))->valor = valor;
    };
    fija("txtApellido1", QStringLiteral("Peña & Cía"), QStringLiteral("Peña & Cía"));
    fija("txtNombre", QStringLiteral("Lucía"), QStringLiteral("Lucía"));
    fija("txtDNI", "12345678Z", "12345678Z");
    fija("txtFecNacimiento", "03/04/2001", "03/04/2001");
    fija("cboCuerpo", QStringLiteral("Médicos Titulares"), "A5");
    fija("cboGrupo", "A", "A");
    r.Control("optVoluntario")->marcado = true;
    r.Control("OptNo")->marcado = true;
    CreaRsSolicitud(r.rsSolVacantes);
    CreaRsSolicitud(r.rsSolResultas);
    CreaRsCursos(r.rsSolCursos);
    CreaRsDocumentos(r.rsSolDocumentos);
    return r;
}

// Appends n chosen posts, ordered 1..n, with names as long as the catalog's.
inline void AnadePlazas(const RecordsetPtr& t, int n, bool conDemarcacion = false)
{
    for (int i = 1; i <= n; ++i) {
        t->AddNew();
        t->SetValue("IdSolicitud", qlonglong(i));
        t->SetValue("Orden", qlonglong(i));
        t->SetValue("CodConvocatoria", CodigoPlaza(i));
        t->SetValue("NomConvocatoria", QStringLiteral("Trabajador Social de Zona Básica de Salud"));
        t->SetValue("Consejeria", QStringLiteral("Delegación Territorial de Salud en Almería"));
        t->SetValue("Localidad", QStringLiteral("Roquetas de Mar (Almería)"));
        t->SetValue("Area", QStringLiteral("Poniente de Almería"));
        if (conDemarcacion) t->SetValue("Demarcacion", QStringLiteral("03"));
        t->Update();
    }
}

inline void AnadeCursosYDocumentos(const RegistroSolicitud& r, int cursos, int documentos)
{
    for (int i = 1; i <= cursos; ++i) {
        r.rsSolCursos->AddNew();
        r.rsSolCursos->SetValue("Curso", QStringLiteral("Curso %1 de urgencias").arg(i));
        r.rsSolCursos->SetValue("NHoras", qlonglong(20 + i));
        r.rsSolCursos->SetValue("Ano", qlonglong(2000 + i % 24));
        r.rsSolCursos->SetValue("Centro", QStringLiteral("Escuela de Salud Pública"));
        r.rsSolCursos->SetValue("IdCurso", qlonglong(i - 1));
        r.rsSolCursos->Update();
    }
    for (int i = 1; i <= documentos; ++i) {
        r.rsSolDocumentos->AddNew();
        r.rsSolDocumentos->SetValue("Documento", QStringLiteral("Diploma %1").arg(i));
        r.rsSolDocumentos->SetValue("IdDocumento", qlonglong(i));
        r.rsSolDocumentos->SetValue("Horas", QStringLiteral("10"));
        r.rsSolDocumentos->SetValue("Fecha", QStringLiteral("01/02/2020"));
        r.rsSolDocumentos->SetValue("Centro", QStringLiteral("Hospital Torrecárdenas"));
        r.rsSolDocumentos->Update();
    }
}

// A printed application, read back as its reader sees it.
struct SolicitudImpresa
{
    ResultadoGuardado resultado;
    QString pdf;
    QStringList paginas;              // the text of each page
    QList<QList<QByteArray>> codigos; // the barcodes read on each page, from the top down
};

class ImpresionPrueba
{
public:
    static inline const QString Fichero = QStringLiteral("12345678ZA5____0A.doc");

    explicit ImpresionPrueba(const QString& version = QStringLiteral("16.0"))
        : guardado(carpeta.Programa()), registro(RegistroImpresion())
    {
        parametros.fichero = Fichero;
        parametros.ruta = carpeta.RutaTemp();
        parametros.rutaFicheros = carpeta.RutaFicheros();
        parametros.claveTabs = QStringLiteral("DOT_11111");
        parametros.numPlazasPorPag = QStringLiteral("35");
        parametros.versionWord = version;
        parametros.imprimir = true;
        pdf = carpeta.dir.filePath(QStringLiteral("impresa.pdf"));
        guardado.FijaSalidaPdf(pdf);
    }

    // Saves and prints; the record of the first page's barcode as the form builds it.
    ResultadoGuardado Imprime()
    {
        if (!parametros.borrador) parametros.cadenaCodBarras = CadenaCodBarrasDe(ComponeCodBarras(registro));
        ProgresoGeneralMudo progreso;
        return guardado.Guarda(registro, parametros, progreso);
    }

    // The pages' text, one entry a page.
    static QStringList TextoPaginas(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
        QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
        if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty()) paginas.removeLast();
        return paginas;
    }

    // Each page rendered at `ppp` dots per inch in grey, as a scanner of the office would see it.
    static QList<QImage> PaginasRenderizadas(const QString& pdf, int ppp)
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(ppp),
                                             QStringLiteral("-gray"), pdf, dir.filePath("p")});
        QList<QImage> paginas;
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return paginas;
        QStringList ficheros =
            QDir(dir.path()).entryList({QStringLiteral("p-*.pgm")}, QDir::Files, QDir::Name);
        // p-1, p-2 ... p-10 sort by name only with equal widths, which pdftoppm gives.
        for (const QString& f : ficheros)
            paginas << QImage(dir.filePath(f));
        return paginas;
    }

    static QList<QList<QByteArray>> CodigosPorPagina(const QString& pdf, int ppp)
    {
        QList<QList<QByteArray>> codigos;
        for (const QImage& pagina : PaginasRenderizadas(pdf, ppp))
            codigos << LeeCodigosPDF417(pagina);
        return codigos;
    }

    SolicitudImpresa ImprimeYLee(int ppp = 300)
    {
        SolicitudImpresa s;
        s.resultado = Imprime();
        s.pdf = pdf;
        s.paginas = TextoPaginas(pdf);
        s.codigos = CodigosPorPagina(pdf, ppp);
        return s;
    }

    CarpetaPlantillas carpeta;
    GuardadoWord guardado;
    RegistroSolicitud registro;
    ParametrosGuardado parametros;
    QString pdf;
};

// Whether the tools that read a printed PDF are installed (poppler-utils).
inline bool HayLectorPdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace marbel::pruebas
