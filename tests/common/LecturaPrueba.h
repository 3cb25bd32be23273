#pragma once
// Printed applications for the reader's tests, and what a scanner does to them. An application is
// printed for real, as the form's "Imprimir" prints it (ImpresionPrueba, GuardadoWord), with a
// value in most of the 38 fields; the barcode texts it must carry are built by the printing's own
// routines (ComponeCodBarras, ClaveSolicitud, DatosPaginaPlaza, TerminaPaginaPlazas,
// SustituyeCaracteresCodBarras). A scan is the printed PDF rendered at 200 or 300 dpi in grey,
// then leaned, blurred, made noisy, greyed and compressed.
//
// A PDF printed by "marbel-admin imprimir" is scanned just the same: PaginasDePdf, Escanea,
// GuardaEscaneo.
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <cmath>

#include "CodigoBarrasSolicitud.h"
#include "EscaneoPrueba.h"
#include "ImpresionPrueba.h"
#include "LectorPaginas.h"
#include "RegistroSolicitud.h"

namespace marbel::pruebas {

// The printing moment of the applications made here.
inline const QDateTime kMomentoLectura(QDate(2024, 3, 12), QTime(10, 30, 0));

// An application as the form would hand it to printing, with a value in most of the 38 fields:
// accents of every kind, "ñ", "º", a current post. `dni` and `cuerpo` make the key.
inline RegistroSolicitud RegistroLectura(const QString& dni = QStringLiteral("12345678Z"),
                                         const QString& cuerpo = QStringLiteral("A5"))
{
    using Tipo = CampoSolicitud::Tipo;
    RegistroSolicitud r;
    const auto texto = [&r](const char* control, const QString& t) {
        r.campos.push_back({QString::fromLatin1(control), QString(), Tipo::Texto, t, t, {}, false});
    };
    const auto lista = [&r](const char* control, const QString& valor, const QStringList& columnas = {}) {
        r.campos.push_back(
            {QString::fromLatin1(control), QString(), Tipo::Lista, valor, valor, columnas, false});
    };
    const auto opcion = [&r](const char* control, bool marcada) {
        r.campos.push_back({QString::fromLatin1(control), QString(), Tipo::Opcion, {}, {}, {}, marcada});
    };
    texto("txtApellido1", QStringLiteral("Fernández-Castaño"));
    texto("txtApellido2", QStringLiteral("Ibáñez"));
    texto("txtNombre", QStringLiteral("María Ángeles"));
    texto("txtDNI", dni);
    texto("txtFecNacimiento", QStringLiteral("14/05/1978"));
    texto("txtTelefono", QStringLiteral("950123456"));
    texto("txtDNIConyuge", QStringLiteral("87654321X"));
    texto("txtConyuApellido1", QStringLiteral("Müller"));
    texto("txtCOnyuApellido2", QStringLiteral("Peña"));
    texto("txtConyuNombre", QStringLiteral("Jörg"));
    texto("txtTipoDisc", QStringLiteral("Motora"));
    texto("txtAdaptaciones", QStringLiteral("Acceso sin escalones, mesa adaptada"));
    texto("txtDomicilio", QStringLiteral("C/ Nuestra Señora del Mar, 27, 2º B"));
    texto("txtLocalidad", QStringLiteral("Roquetas de Mar"));
    texto("txtCP", QStringLiteral("04740"));
    texto("txtNRP", QStringLiteral("0411111111A5"));
    texto("txtSitAdm", QString());
    texto("txtFechaSit", QStringLiteral("01/09/2005"));
    texto("txtSS", QString());
    texto("txtLocaDest", QStringLiteral("El Ejido"));
    texto("txtDemarDest", QStringLiteral("Poniente de Almería"));
    texto("txtFecPosesion", QStringLiteral("15/01/2016"));
    lista("cboProvincia", QStringLiteral("04"));
    lista("cboCuerpo", cuerpo);
    lista("cboGrupo", cuerpo.left(1));
    lista("cboSituaciones", QStringLiteral("01"),
          {QStringLiteral("01"), QStringLiteral("Servicio activo"), "0"});
    lista("cboProvinciasReg", QStringLiteral("04"));
    lista("cboAreaReg", QStringLiteral("02"));
    lista("cboZBSReg", QStringLiteral("09"));
    lista("cboPrefLocalidad", QString());
    lista("cboPrefProvincia", QString());
    lista("cboPrefArea", QString());
    opcion("optVoluntario", true);
    opcion("optForzoso", false);
    opcion("optPetConyugeSi", true);
    opcion("optPetConyugeNo", false);
    opcion("optDiscSi", true);
    opcion("optDiscNo", false);
    opcion("optActivo", true);
    opcion("optOtras", false);
    opcion("OptSi", true);
    opcion("OptNo", false);
    opcion("optSSRedsa", true);
    opcion("optSSOtros", false);
    opcion("optDefinitivo", true);
    opcion("optTemporal", false);
    opcion("optReingesoSi", false);
    opcion("optReingresoNo", true);
    return r;
}

// Post codes "04001", "04002", ...
inline QStringList CodigosPlazas(int n, int primero = 4001)
{
    QStringList c;
    for (int i = 0; i < n; ++i)
        c << QString::number(primero + i).rightJustified(5, QLatin1Char('0'));
    return c;
}

// One barcode of a printed application, as its picture receives it.
struct CodigoImpreso
{
    QByteArray texto;
    bool primera = false;
};

// The barcodes of an application printed at `momento` with `porPagina` posts a page, in print
// order: the first page, the pages of Vacantes, the pages of Resultas.
inline QList<CodigoImpreso> CodigosImpresos(const RegistroSolicitud& r, const QStringList& vacantes,
                                            const QStringList& resultas, int porPagina = 35,
                                            const QDateTime& momento = kMomentoLectura)
{
    const QString k = ClaveSolicitud(r) + momento.toString(QStringLiteral("dd/MM/yyyy")) +
                      momento.toString(QStringLiteral("HH:mm:ss"));
    const auto latin1 = [](const QString& t) { return SustituyeCaracteresCodBarras(t).toLatin1(); };
    QList<CodigoImpreso> codigos;
    codigos.append({latin1("U" + k + "P001" + CadenaCodBarrasDe(ComponeCodBarras(r))), true});
    for (const bool esVacantes : {true, false}) {
        const QStringList& lista = esVacantes ? vacantes : resultas;
        QString datos;
        int pagina = 0;
        for (int o = 1; o <= lista.size(); ++o) {
            datos += DatosPaginaPlaza(o, lista[o - 1]);
            if (!TerminaPaginaPlazas(o, lista.size(), porPagina)) continue;
            const QString numero = QString::number(++pagina).rightJustified(3, QLatin1Char('0'));
            codigos.append({latin1((esVacantes ? "W" + k + "V" : k + "R") + numero + datos + "F"), false});
            datos.clear();
        }
    }
    return codigos;
}

// Prints an application for real into `pdf`: the record ImpresionPrueba prints (applicant
// "Peña & Cía", DNI 12345678Z, body A5) with every other control of RegistroLectura, so that most
// of the 38 fields carry something, `vacantes` and `resultas` posts ("04001"...) and `cursos`
// courses. The record printed comes back in `impreso`.
inline bool ImprimeSolicitud(const QString& pdf, int vacantes, int resultas, int cursos,
                             RegistroSolicitud* impreso = nullptr, QString* error = nullptr)
{
    ImpresionPrueba impresion;
    for (const CampoSolicitud& c : RegistroLectura().campos)
        if (!impresion.registro.Control(c.control)) impresion.registro.campos.push_back(c);
    AnadePlazas(impresion.registro.rsSolVacantes, vacantes);
    AnadePlazas(impresion.registro.rsSolResultas, resultas);
    AnadeCursosYDocumentos(impresion.registro, cursos, 0);
    const ResultadoGuardado r = impresion.Imprime();
    if (error) *error = r.error;
    if (impreso) *impreso = impresion.registro;
    QFile::remove(pdf);
    return r.impreso && QFile::copy(impresion.pdf, pdf);
}

// The pages of a PDF rendered at `ppp` dots per inch.
inline QList<QImage> PaginasDePdf(const QString& pdf, int ppp)
{
    LectorPaginas lector;
    QList<QImage> paginas;
    if (!lector.Abre(pdf)) return paginas;
    for (int i = 0; i < lector.Paginas(); ++i)
        paginas << lector.Pagina(i, nullptr, ppp);
    return paginas;
}

// Scanned pages written as a scanner writes them: "pdf" (every page a picture, compressed as Qt's
// PDF writer does by default, JPEG), or one picture a page in another format ("png", "tiff",
// "jpeg" at quality `calidad`), named base-1.ext, base-2.ext... The files written.
inline QStringList GuardaEscaneo(const QList<QImage>& paginas, const QString& formato, const QString& base,
                                 int calidad = -1)
{
    if (formato == QLatin1String("pdf")) {
        const QString ruta = base + QStringLiteral(".pdf");
        QPdfWriter pdf(ruta);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        for (qsizetype i = 0; i < paginas.size(); ++i) {
            if (i > 0) pdf.newPage();
            p.drawImage(QRect(0, 0, pdf.width(), pdf.height()), paginas[i]);
        }
        return p.end() ? QStringList{ruta} : QStringList{};
    }
    QStringList rutas;
    for (qsizetype i = 0; i < paginas.size(); ++i) {
        const QString ruta = QStringLiteral("%1-%2.%3").arg(base).arg(i + 1).arg(formato);
        QImageWriter escritor(ruta, formato.toLatin1());
        if (calidad >= 0) escritor.setQuality(calidad);
        if (!escritor.write(paginas[i])) return {};
        rutas << ruta;
    }
    return rutas;
}

} // namespace marbel::pruebas
