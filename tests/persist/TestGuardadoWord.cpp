#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QSet>
#include <QThread>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PaqueteDocx.h"
#include "DocumentoOoxml.h"
#include "FicherosPrueba.h"
#include "GuardadoWord.h"
#include "PlantillasPrueba.h"
#include "TablasCatalogo.h"
#include "TestMain.h"
#include "XMLSolicitud.h"

using namespace marbel;
using namespace marbel::pruebas;
using Tipo = CampoSolicitud::Tipo;

namespace {

const QString Fichero = QStringLiteral("12345678ZA5____0A.doc");
const QString FicheroListas = QStringLiteral("12345678ZA5____0A.xml");

// A record with controls of every kind, in the form's order, and the four tables.
RegistroSolicitud Registro()
{
    RegistroSolicitud r;
    const auto campo = [&](const char* control, const QString& clave, Tipo tipo) {
        CampoSolicitud c;
        c.control = QString::fromLatin1(control);
        c.clave = clave;
        c.tipo = tipo;
        r.campos.push_back(c);
    };
    campo("txtApellido1", "PRIMERAPELLIDO", Tipo::Texto);
    campo("txtNombre", "NOMBRE", Tipo::Texto);
    campo("txtDNI", "NDNI", Tipo::Texto);
    campo("cboProvincia", "PROVINCIA", Tipo::Lista);
    campo("optDiscSi", "DISCAPACIDADSI", Tipo::Opcion);
    campo("optDiscNo", "DISCAPACIDADNO", Tipo::Opcion);
    campo("cboCuerpo", "CUERPOOESCALA", Tipo::Lista);
    campo("cboSituaciones", "", Tipo::Lista);
    campo("txtSitAdm", "CUALOTRAS", Tipo::Texto);
    campo("OptSi", "", Tipo::Opcion);
    campo("OptNo", "", Tipo::Opcion);
    campo("optDefinitivo", "DEFINITIVO", Tipo::Opcion);
    campo("optTemporal", "TEMPORAL", Tipo::Opcion);
    campo("optSSRedsa", "REDSA", Tipo::Opcion);
    campo("optSSOtros", "SSOTROS", Tipo::Opcion);
    campo("optPetConyugeSi", QStringLiteral("SEACOMPAÑAPETICIONSI"), Tipo::Opcion);
    campo("optPetConyugeNo", QStringLiteral("SEACOMPAÑAPETICIONNO"), Tipo::Opcion);
    CreaRsSolicitud(r.rsSolVacantes);
    CreaRsSolicitud(r.rsSolResultas);
    CreaRsCursos(r.rsSolCursos);
    CreaRsDocumentos(r.rsSolDocumentos);
    return r;
}

// Filled in as a user would: a current post with its health service, a body with a legal order.
RegistroSolicitud RegistroLleno()
{
    RegistroSolicitud r = Registro();
    const auto texto = [&](const char* c, const QString& t) { r.Control(c)->texto = r.Control(c)->valor = t; };
    texto("txtApellido1", QStringLiteral("Peña & Cía"));
    texto("txtNombre", QStringLiteral("Lucía"));
    texto("txtDNI", "12345678Z");
    r.Control("cboProvincia")->texto = QStringLiteral("Almería");
    r.Control("cboProvincia")->valor = "04";
    r.Control("cboCuerpo")->texto = QStringLiteral("Médicos Titulares");
    r.Control("cboCuerpo")->valor = "A5";
    for (const char* o : {"optDiscNo", "OptSi", "optDefinitivo", "optSSRedsa", "optPetConyugeNo"})
        r.Control(o)->marcado = true;
    r.rsSolVacantes->AddNew();
    r.rsSolVacantes->SetValue("IdSolicitud", qlonglong(7));
    r.rsSolVacantes->SetValue("Orden", qlonglong(1));
    r.rsSolVacantes->SetValue("CodConvocatoria", "04001");
    r.rsSolVacantes->SetValue("NomConvocatoria", QStringLiteral("Médico de Familia"));
    r.rsSolVacantes->Update();
    return r;
}

void AnadeCursos(const RecordsetPtr& t, int n)
{
    for (int i = 1; i <= n; ++i) {
        t->AddNew();
        t->SetValue("Curso", QStringLiteral("Curso %1").arg(i));
        t->SetValue("NHoras", qlonglong(i));
        t->SetValue("Ano", qlonglong(2000 + i));
        t->SetValue("Centro", QStringLiteral("Centro %1").arg(i));
        t->SetValue("IdCurso", qlonglong(i));
        t->Update();
    }
}

ParametrosGuardado Parametros(const CarpetaPlantillas& c, const QString& version = QStringLiteral("16.0"))
{
    ParametrosGuardado p;
    p.fichero = Fichero;
    p.ruta = c.RutaTemp();
    p.rutaFicheros = c.RutaFicheros();
    p.claveTabs = QStringLiteral("DOT_11111");
    p.numPlazasPorPag = QStringLiteral("35");
    p.versionWord = version;
    return p;
}

QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The state of every control, as one text per control.
QStringList Estado(const RegistroSolicitud& r)
{
    QStringList s;
    for (const CampoSolicitud& c : r.campos)
        s << QStringLiteral("%1=%2%3").arg(c.control, c.texto, c.tipo == Tipo::Opcion ? (c.marcado ? "[x]" : "[ ]") : "");
    return s;
}

// A word-processing document made by another program: legacy form fields of its own making, one
// check box whose name was emptied on the way, with only its bookmark left to name it.
QByteArray DocumentoAjeno()
{
    const auto texto = [](const char* nombre, const char* valor) {
        return QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">Etiqueta: </w:t></w:r><w:r><w:fldChar "
                          "w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"") +
               nombre +
               "\"/><w:enabled/><w:textInput/></w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> "
               "FORMTEXT </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
               valor + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    };
    const auto casilla = [](const char* nombre, const char* marca, bool marcada) {
        return QByteArray("<w:p><w:bookmarkStart w:id=\"") + marca + "\" w:name=\"" + nombre +
               "\"/><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"\"/><w:enabled/><w:checkBox>"
               "<w:sizeAuto/><w:default w:val=\"0\"/>" +
               (marcada ? "<w:checked/>" : "") +
               "</w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> FORMCHECKBOX "
               "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"" +
               marca + "\"/></w:p>";
    };
    return DocxMinimo(texto("NOMBRE", "Luc\xc3\xad" "a") + texto("CUERPOOESCALA", "M\xc3\xa9" "dicos Titulares") +
                      casilla("SSOTROS", "1", true) + casilla("DISCAPACIDADSI", "2", false));
}

} // namespace

class TestGuardadoWord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind of control and the lists come back as they went, in both variants; saving
    // leaves exactly the document and the list file.
    void guardaYRecupera_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("W97") << "8.0";
        QTest::newRow("WXP") << "16.0";
    }
    void guardaYRecupera()
    {
        QFETCH(QString, version);
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        const RegistroSolicitud guardado = RegistroLleno();
        ProgresoGeneralMudo progreso;
        const ResultadoGuardado r = g.Guarda(guardado, Parametros(c, version), progreso);
        QVERIFY2(r.guardado && r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(!r.impreso);
        // The application stays locked while it is open here; nothing else is left beside it.
        const QString bloqueo = GuardadoWord::NombreBloqueo(Fichero);
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({bloqueo, Fichero, FicheroListas}));
        g.Libera();
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList({Fichero, FicheroListas}));

        // The document: the header bookmarks, the fields and a list's copy.
        DocumentoWord doc;
        QVERIFY(doc.AbrePlantilla(c.RutaTemp() + Fichero));
        QCOMPARE(doc.TextoMarcador("DNICAB"), QString("12345678Z"));
        QCOMPARE(doc.TextoMarcador("FECHAIMPR"), QString("12/03/2024 10:30:00"));
        QCOMPARE(doc.TextoMarcador("BORRADOR"), QString());
        QVERIFY(doc.TextoMarcador("ORDENSAN")->contains("Médicos Titulares (A5)"));
        QCOMPARE(doc.ResultadoCampo("PRIMERAPELLIDO"), QString("Peña & Cía"));
        QCOMPARE(doc.ResultadoCampo("CUERPOOESCALA1"), QString("Médicos Titulares"));
        QCOMPARE(doc.ValorCasilla("REDSA"), true);

        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion rr = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QVERIFY2(rr.estado == ResultadoRecuperacion::Estado::Recuperada, qPrintable(rr.error));
        QCOMPARE(Estado(leido), Estado(guardado));
        // Lists come back by their text; the form finds the item (and its code) from it.
        QCOMPARE(leido.Control("cboCuerpo")->valor, QString());
        QCOMPARE(leido.rsSolVacantes->RecordCount(), 1);
        QCOMPARE(leido.rsSolVacantes->Text("NomConvocatoria"), QStringLiteral("Médico de Familia"));
        QCOMPARE(leido.rsSolVacantes->Text("IdSolicitud"), QString("7"));
        QCOMPARE(progreso.Valor(), progreso.Maximo());
        QCOMPARE(progreso.Maximo(), 324);
    }

    // A save from the template an earlier save kept writes what a first save writes: nothing of
    // the earlier application stays in it, and a template file changed in between is read again.
    void plantillaGuardadaEntreGuardados_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("cambiada");
        QTest::newRow("W97") << "8.0" << false;
        QTest::newRow("WXP") << "16.0" << false;
        QTest::newRow("WXP, plantilla cambiada") << "16.0" << true;
    }
    void plantillaGuardadaEntreGuardados()
    {
        QFETCH(QString, version);
        QFETCH(bool, cambiada);
        CarpetaPlantillas c;
        const ParametrosGuardado p = Parametros(c, version);
        ProgresoGeneralMudo progreso;
        GuardadoWord g(c.Programa());
        RegistroSolicitud primero = RegistroLleno();
        AnadeCursos(primero.rsSolCursos, 40);
        QVERIFY(g.Guarda(primero, p, progreso).guardado);
        QVERIFY(ParteZip(Lee(c.RutaTemp() + Fichero), "word/document.xml").contains(">Curso 3<"));
        if (cambiada) {
            // The other variant's template in its place.
            const QString carpeta = p.rutaFicheros + p.claveTabs + '/';
            const QString ruta = carpeta + NombrePlantilla(VarianteWord::WXP);
            QVERIFY(QFile::remove(ruta));
            QVERIFY(QFile::copy(carpeta + NombrePlantilla(VarianteWord::W97), ruta));
        }
        RegistroSolicitud segundo = Registro();
        segundo.Control("txtDNI")->texto = "12345678Z";
        segundo.Control("txtNombre")->texto = QStringLiteral("Ana");
        segundo.Control("optDiscSi")->marcado = true;
        AnadeCursos(segundo.rsSolCursos, 2);
        // The parts of the document a save writes, its mark taken out (each save has its own).
        const auto partes = [&](GuardadoWord& guardado) {
            PartesZip leidas;
            if (!guardado.Guarda(segundo, p, progreso).guardado) return leidas;
            const QByteArray listas = Lee(c.RutaTemp() + FicheroListas);
            const qsizetype inicio = listas.indexOf("Guardado=\"") + 10;
            const QByteArray marca = listas.mid(inicio, listas.indexOf('"', inicio) - inicio);
            leidas = LeeZip(Lee(c.RutaTemp() + Fichero));
            for (auto& [nombre, datos] : leidas)
                datos.replace(marca, "MARCA");
            return leidas;
        };
        const PartesZip conGuardada = partes(g);
        QVERIFY(!conGuardada.empty());
        g.Libera();
        GuardadoWord nuevo(c.Programa());
        const PartesZip leidaDeNuevo = partes(nuevo);
        QCOMPARE(conGuardada.size(), leidaDeNuevo.size());
        for (size_t i = 0; i < conGuardada.size(); ++i) {
            QCOMPARE(conGuardada[i].first, leidaDeNuevo[i].first);
            QCOMPARE(conGuardada[i].second, leidaDeNuevo[i].second);
        }
        for (const auto& [nombre, datos] : conGuardada)
            if (nombre == QLatin1String("word/document.xml")) QVERIFY(!datos.contains(">Curso 3<"));
    }

    // "BORRADOR" is typed for a draft copy; a body without a legal order gets none.
    void borradorYOrdenDelCuerpo()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        RegistroSolicitud r = RegistroLleno();
        r.Control("cboCuerpo")->valor = "A111";
        ParametrosGuardado p = Parametros(c);
        p.borrador = true;
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(r, p, progreso).guardado);
        DocumentoWord doc;
        QVERIFY(doc.AbrePlantilla(c.RutaTemp() + Fichero));
        QCOMPARE(doc.TextoMarcador("BORRADOR"), QString("BORRADOR"));
        QCOMPARE(doc.TextoMarcador("ORDENSAN"), QString());
    }

    // With no current post ("No"), the newer variant writes the post's check boxes unchecked
    // whatever their options hold; the older one writes them as they are. Neither health service
    // checked reloads as "No"; one checked as "Sí".
    void sinDestinoActual_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("redsa");
        QTest::newRow("WXP") << "16.0" << false;
        QTest::newRow("W97") << "8.0" << true;
    }
    void sinDestinoActual()
    {
        QFETCH(QString, version);
        QFETCH(bool, redsa);
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        RegistroSolicitud r = RegistroLleno();
        r.Control("OptSi")->marcado = false;
        r.Control("OptNo")->marcado = true;
        r.Control("optPetConyugeSi")->marcado = true;
        r.Control("optPetConyugeNo")->marcado = false;
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(r, Parametros(c, version), progreso).guardado);
        DocumentoWord doc;
        QVERIFY(doc.AbrePlantilla(c.RutaTemp() + Fichero));
        QCOMPARE(doc.ValorCasilla("REDSA"), redsa);
        QCOMPARE(doc.ValorCasilla("DEFINITIVO"), redsa);
        QCOMPARE(doc.ValorCasilla(QStringLiteral("SEACOMPAÑAPETICIONSI")), true); // other options as they are

        RegistroSolicitud leido = Registro();
        leido.Control("OptNo")->marcado = redsa; // the form held the other answer before
        QCOMPARE(g.Recupera(Fichero, c.RutaTemp(), leido, progreso).estado, ResultadoRecuperacion::Estado::Recuperada);
        QCOMPARE(leido.Control("OptNo")->marcado, !redsa);
        QCOMPARE(leido.Control("OptSi")->marcado, redsa);
    }

    // Courses fill 35 rows a table; the 36th starts a continuation table on a new page, with its
    // heading row in bold: in the older variant where the template's marker was (which stays
    // below it), in the newer one right below the table.
    void cursosPorPaginas_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("cursos");
        QTest::addColumn<int>("tablasMas");
        for (const char* v : {"8.0", "16.0"}) {
            QTest::addRow("%s 35", v) << v << 35 << 0;
            QTest::addRow("%s 36", v) << v << 36 << 1;
            QTest::addRow("%s 70", v) << v << 70 << 1;
            QTest::addRow("%s 71", v) << v << 71 << 2;
        }
    }
    void cursosPorPaginas()
    {
        QFETCH(QString, version);
        QFETCH(int, cursos);
        QFETCH(int, tablasMas);
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        RegistroSolicitud r = RegistroLleno();
        AnadeCursos(r.rsSolCursos, cursos);
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(r, Parametros(c, version), progreso).guardado);

        const VarianteWord variante = VarianteDe(version);
        DocumentoWord plantilla, doc;
        QVERIFY(plantilla.AbrePlantilla(c.RutaFicheros() + "DOT_11111/" + NombrePlantilla(variante)));
        QVERIFY(doc.AbrePlantilla(c.RutaTemp() + Fichero));
        QCOMPARE(doc.NumeroTablas(), plantilla.NumeroTablas() + tablasMas);

        DocumentoSolicitud d(doc, variante);
        const int primera = d.Tabla(ListaSolicitud::Cursos);
        QCOMPARE(doc.NumeroFilas(primera), 1 + std::min(cursos, 35));
        QCOMPARE(*doc.TextoCelda(primera, 2, 1), QString("Curso 1"));
        QCOMPARE(*doc.TextoCelda(primera, 2, 4), QString("Centro 1"));
        for (int k = 1; k <= tablasMas; ++k) {
            const int t = primera + k;
            QCOMPARE(*doc.TextoCelda(t, 1, 1), QString("Curso"));
            QCOMPARE(*doc.TextoCelda(t, 1, 2), QString("N Horas"));
            QCOMPARE(*doc.TextoCelda(t, 1, 3), QStringLiteral("Año"));
            QCOMPARE(doc.NumeroFilas(t), 1 + std::min(cursos - 35 * k, 35));
            QCOMPARE(*doc.TextoCelda(t, 2, 1), QStringLiteral("Curso %1").arg(35 * k + 1));
            QCOMPARE(*doc.TextoCelda(t, 2, 2), QString::number(35 * k + 1));
            QCOMPARE(doc.AnchoColumna(t, 1), doc.AnchoColumna(primera, 1));
            QVERIFY(doc.Bordes(t));
            const QString texto = doc.Texto();
            // The page break comes between the two tables.
            const qsizetype antes = texto.indexOf(QStringLiteral("Curso %1\n").arg(35 * k));
            const qsizetype despues = texto.indexOf(QStringLiteral("Curso %1\n").arg(35 * k + 1));
            QVERIFY(antes >= 0 && antes < despues);
            QVERIFY(texto.mid(antes, despues - antes).contains(u'\f'));
        }
        // The heading rows are bold, the rows below not.
        const auto negrita = [&](int tabla, int fila) {
            int n = 0;
            for (const documento::Bloque& b : doc.Modelo().cuerpo)
                if (b.EsTabla() && ++n == tabla)
                    for (const documento::Tramo& t : b.tabla->filas[size_t(fila) - 1].celdas[0].bloques[0].parrafo.tramos)
                        if (t.Longitud() > 0) return t.formato.negrita;
            return false;
        };
        if (tablasMas > 0) {
            QVERIFY(negrita(primera + 1, 1));
            QVERIFY(!negrita(primera + 1, 2));
        }
        const QString texto = doc.Texto();
        const qsizetype marca = texto.indexOf(QStringLiteral("-&C&-"));
        if (variante == VarianteWord::W97)
            QVERIFY(marca > texto.indexOf(QStringLiteral("Curso %1\n").arg(cursos)));
        else
            QCOMPARE(marca, qsizetype(-1));
    }

    // A template lacking some fields: the others are written, and reloading leaves the controls
    // of the missing ones as they were. A document written by another program reloads, including
    // a check box known only by the bookmark around it.
    void documentosIncompletosYAjenos()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        QFile f(c.RutaTemp() + Fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(DocumentoAjeno());
        f.close();
        RegistroSolicitud leido = Registro();
        leido.Control("txtApellido1")->texto = "Anterior";
        leido.Control("optDiscNo")->marcado = true;
        leido.Control("optDiscSi")->marcado = true;
        ProgresoGeneralMudo progreso;
        const ResultadoRecuperacion rr = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QVERIFY2(rr.estado == ResultadoRecuperacion::Estado::Recuperada, qPrintable(rr.error));
        QCOMPARE(leido.Control("txtNombre")->texto, QStringLiteral("Lucía"));
        QCOMPARE(leido.Control("cboCuerpo")->texto, QStringLiteral("Médicos Titulares"));
        QCOMPARE(leido.Control("txtApellido1")->texto, QString("Anterior"));
        QVERIFY(leido.Control("optSSOtros")->marcado);
        QVERIFY(!leido.Control("optDiscSi")->marcado);
        QVERIFY(leido.Control("optDiscNo")->marcado);
        QVERIFY(leido.Control("OptSi")->marcado);
        QCOMPARE(leido.rsSolVacantes->RecordCount(), 0); // no list file: the lists stay empty

        // Saved over a template that has only those fields: they are written, the rest skipped.
        QDir(c.RutaFicheros()).mkpath("DOT_00000");
        for (VarianteWord v : {VarianteWord::W97, VarianteWord::WXP})
            QVERIFY(QFile::copy(c.RutaTemp() + Fichero, c.RutaFicheros() + "DOT_00000/" + NombrePlantilla(v)));
        for (const char* version : {"8.0", "16.0"}) {
            ParametrosGuardado p = Parametros(c, version);
            p.claveTabs = "DOT_00000";
            RegistroSolicitud r = RegistroLleno();
            r.Control("optSSOtros")->marcado = false;
            QVERIFY(g.Guarda(r, p, progreso).guardado);
            DocumentoWord doc;
            QVERIFY(doc.AbrePlantilla(c.RutaTemp() + Fichero));
            QCOMPARE(doc.NombresCampos().size(), 4);
            QCOMPARE(doc.ResultadoCampo("NOMBRE"), QStringLiteral("Lucía"));
            QCOMPARE(doc.ValorCasilla("SSOTROS"), false);
        }
    }

    // A save that fails half-way leaves the previous document and list file byte for byte, no
    // temporary file behind, and says which file could not be written.
    void guardadoFallidoDejaLaCopiaAnterior_data()
    {
        QTest::addColumn<bool>("fallaLaLista");
        QTest::newRow("falla el documento") << false;
        QTest::newRow("falla la lista") << true;
    }
    void guardadoFallidoDejaLaCopiaAnterior()
    {
        QFETCH(bool, fallaLaLista);
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        const QByteArray documento = Lee(c.RutaTemp() + Fichero), listas = Lee(c.RutaTemp() + FicheroListas);

        RegistroSolicitud r = RegistroLleno();
        r.Control("txtNombre")->texto = "Otro nombre";
        for (int i = 2; i <= 4; ++i) {
            r.rsSolVacantes->AddNew();
            r.rsSolVacantes->SetValue("Orden", qlonglong(i));
            r.rsSolVacantes->SetValue("CodConvocatoria", QStringLiteral("0400%1").arg(i));
        }
        // A list file that does not fit where the old one did.
        if (fallaLaLista) AnadeCursos(r.rsSolCursos, 60);
        const qsizetype nuevaLista =
            BytesXMLSolicitud(ComponeXMLSolicitud(r.rsSolVacantes, r.rsSolResultas, r.rsSolCursos, r.rsSolDocumentos))
                .size();
        QVERIFY(nuevaLista > listas.size() + 100);
        if (!fallaLaLista) QVERIFY(documento.size() > nuevaLista + 100);
        // Room for the new list file but not for the document, or not even for the list.
        const rlim_t limite = fallaLaLista ? rlim_t(listas.size() + 50) : rlim_t(nuevaLista + 50);
        ResultadoGuardado resultado;
        {
            LimiteTamano l(limite);
            resultado = g.Guarda(r, Parametros(c), progreso);
        }
        QVERIFY(!resultado.guardado);
        QVERIFY2(resultado.error.startsWith("No se ha guardado la solicitud.") &&
                     resultado.error.contains(c.RutaTemp() + (fallaLaLista ? FicheroListas : Fichero)),
                 qPrintable(resultado.error));
        QCOMPARE(Lee(c.RutaTemp() + Fichero), documento);
        QCOMPARE(Lee(c.RutaTemp() + FicheroListas), listas);
        g.Libera();
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList({Fichero, FicheroListas}));
    }

    // The same on the first save: nothing is left behind.
    void primerGuardadoFallidoNoDejaNada()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        ResultadoGuardado resultado;
        {
            LimiteTamano l(2048);
            resultado = g.Guarda(RegistroLleno(), Parametros(c), progreso);
        }
        QVERIFY(!resultado.guardado);
        g.Libera();
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A list that still would not parse: neither file is written (a document without the lists
    // it was saved with would not be the application), the text goes to the trace file and the
    // user is told.
    void listaConFormatoErroneo()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        const QByteArray listas = Lee(c.RutaTemp() + FicheroListas);
        const QByteArray documento = Lee(c.RutaTemp() + Fichero);
        RegistroSolicitud r = RegistroLleno();
        r.rsSolVacantes->SetValue("NomConvocatoria", QStringLiteral("Plaza\x02"));
        r.Control("txtNombre")->texto = "Nuevo";
        const ResultadoGuardado resultado = g.Guarda(r, Parametros(c), progreso);
        QVERIFY(!resultado.guardado);
        QVERIFY2(resultado.error.startsWith(QStringLiteral("Formato erróneo de XML\nNo se ha guardado la solicitud")),
                 qPrintable(resultado.error));
        QCOMPARE(Lee(c.RutaTemp() + FicheroListas), listas);
        QCOMPARE(Lee(c.RutaTemp() + Fichero), documento);
        QVERIFY(QFile::exists(c.Programa() + "/traza.txt"));
    }

    // Printing saves first; the printed copy goes to the PDF file asked for, and the user is told
    // where it is.
    void imprimirGuardaYLoDice()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        const QString pdf = c.dir.filePath("impresa.pdf");
        g.FijaSalidaPdf(pdf);
        ParametrosGuardado p = Parametros(c);
        p.imprimir = true;
        ProgresoGeneralMudo progreso;
        const ResultadoGuardado r = g.Guarda(RegistroLleno(), p, progreso);
        QVERIFY(r.guardado);
        QVERIFY(r.impreso);
        QVERIFY2(r.error.contains(QDir::toNativeSeparators(pdf)), qPrintable(r.error));
        QVERIFY(QFile::exists(c.RutaTemp() + Fichero));
        QVERIFY(Lee(pdf).startsWith("%PDF"));
    }

    void faltaLaPlantillaOElDocumento()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ParametrosGuardado p = Parametros(c);
        p.claveTabs = "DOT_10101";
        ProgresoGeneralMudo progreso;
        const ResultadoGuardado r = g.Guarda(RegistroLleno(), p, progreso);
        QVERIFY(!r.guardado);
        QVERIFY2(r.error.contains("DOT_10101/PlantillaWXP.dot"), qPrintable(r.error));
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList());

        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion rr = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QCOMPARE(rr.estado, ResultadoRecuperacion::Estado::NoAbierta);
        QVERIFY2(rr.error.contains(c.RutaTemp() + Fichero), qPrintable(rr.error));
    }

    // A word processor opens the saved document and shows the values (LibreOffice converting it
    // to PDF, when it is installed).
    void unProcesadorDeTextosMuestraLosValores()
    {
        const QString soffice = QStandardPaths::findExecutable("soffice");
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (soffice.isEmpty() || pdftotext.isEmpty()) QSKIP("LibreOffice (soffice) or pdftotext is not installed");
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        RegistroSolicitud r = RegistroLleno();
        AnadeCursos(r.rsSolCursos, 2);
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(r, Parametros(c), progreso).guardado);
        QProcess p;
        p.start(soffice, {"-env:UserInstallation=file://" + c.Programa() + "/perfil", "--headless", "--convert-to",
                          "pdf", "--outdir", c.Programa(), c.RutaTemp() + Fichero});
        QVERIFY(p.waitForFinished(120000));
        const QString pdf = c.Programa() + "/" + QString(Fichero).replace(".doc", ".pdf");
        QVERIFY2(QFile::exists(pdf), p.readAllStandardError().constData());
        QProcess t;
        t.start(pdftotext, {pdf, "-"});
        QVERIFY(t.waitForFinished(60000));
        const QString texto = QString::fromUtf8(t.readAllStandardOutput());
        for (const char* visto : {"Peña & Cía", "Lucía", "Médicos Titulares", "12/03/2024", "10:30:00", "Curso 2",
                                  "Concurso de Sanitarios Locales"})
            QVERIFY2(texto.contains(QString::fromUtf8(visto)), visto);
    }

    // Reloading tells what state the pair of files is in; nothing is added to the lists from a
    // file that cannot be read whole, and nothing of the damaged file is lost.
    void listasDanadasSeApartanSinPerderse()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        const QByteArray buena = Lee(c.RutaTemp() + FicheroListas);
        for (int vez = 1; vez <= 2; ++vez) {
            // One byte less: the next save would otherwise write empty lists over every chosen post.
            QFile f(c.RutaTemp() + FicheroListas);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(buena.chopped(1)) == buena.size() - 1);
            f.close();
            RegistroSolicitud leido = Registro();
            const ResultadoRecuperacion r = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
            QCOMPARE(r.estado, ResultadoRecuperacion::Estado::ListasDanadas);
            QVERIFY2(r.error.contains(c.RutaTemp() + FicheroListas) && r.error.contains("no es un XML válido"),
                     qPrintable(r.error));
            QCOMPARE(leido.Control("txtNombre")->texto, QStringLiteral("Lucía"));
            QCOMPARE(leido.rsSolVacantes->RecordCount(), 0);
            QString error;
            const QString apartado = g.ApartaListas(Fichero, c.RutaTemp(), &error);
            QCOMPARE(apartado, c.RutaTemp() + FicheroListas + (vez == 1 ? QStringLiteral(".dañado")
                                                                        : QStringLiteral(".dañado.2")));
            QCOMPARE(Lee(apartado), buena.chopped(1));
            QVERIFY(!QFile::exists(c.RutaTemp() + FicheroListas));
            QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        }
        // The first damaged file is still there, untouched by the second.
        QCOMPARE(Lee(c.RutaTemp() + FicheroListas + QStringLiteral(".dañado")), buena.chopped(1));
    }

    // A save cut short between its two files (the new lists beside the old document) is undone
    // on the next reload from the lists it kept aside; without them, the pair is said to be mixed.
    void guardadoInterrumpidoSeDeshace_data()
    {
        QTest::addColumn<bool>("conCopia");
        QTest::newRow("con la copia de las listas") << true;
        QTest::newRow("sin ella") << false;
    }
    void guardadoInterrumpidoSeDeshace()
    {
        QFETCH(bool, conCopia);
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        const QByteArray documento1 = Lee(c.RutaTemp() + Fichero), listas1 = Lee(c.RutaTemp() + FicheroListas);
        RegistroSolicitud r2 = RegistroLleno();
        r2.Control("txtNombre")->texto = QStringLiteral("Segunda");
        r2.rsSolVacantes->SetValue("NomConvocatoria", QStringLiteral("Cambiada"));
        r2.rsSolVacantes->Update();
        QVERIFY(g.Guarda(r2, Parametros(c), progreso).guardado);
        QVERIFY(!QFile::exists(c.RutaTemp() + GuardadoWord::NombreListasAnteriores(Fichero)));
        // What a kill between the two renames leaves.
        QFile d(c.RutaTemp() + Fichero);
        QVERIFY(d.open(QIODevice::WriteOnly) && d.write(documento1) == documento1.size());
        d.close();
        if (conCopia) {
            QFile a(c.RutaTemp() + GuardadoWord::NombreListasAnteriores(Fichero));
            QVERIFY(a.open(QIODevice::WriteOnly) && a.write(listas1) == listas1.size());
        }
        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion r = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        if (!conCopia) {
            QCOMPARE(r.estado, ResultadoRecuperacion::Estado::ParMezclado);
            QVERIFY2(r.error.contains("no son del mismo guardado"), qPrintable(r.error));
            return;
        }
        QCOMPARE(r.estado, ResultadoRecuperacion::Estado::Recuperada);
        QVERIFY2(r.avisos.join('\n').contains("no se llegó a terminar de guardar"), qPrintable(r.avisos.join('\n')));
        QCOMPARE(leido.Control("txtNombre")->texto, QStringLiteral("Lucía"));
        QCOMPARE(leido.rsSolVacantes->Text("NomConvocatoria"), QStringLiteral("Médico de Familia"));
        QCOMPARE(Lee(c.RutaTemp() + FicheroListas), listas1);
        QVERIFY(!QFile::exists(c.RutaTemp() + GuardadoWord::NombreListasAnteriores(Fichero)));
    }

    // Killed at any moment of a save, the folder holds the old pair or the new one, never a mix
    // that reloads as one, and never nothing.
    void muertoEnCualquierMomento()
    {
        CarpetaPlantillas c;
        ProgresoGeneralMudo progreso;
        {
            GuardadoWord g(c.Programa());
            RegistroSolicitud r = RegistroLleno();
            r.Control("txtNombre")->texto = QStringLiteral("Inicial");
            r.rsSolVacantes->SetValue("NomConvocatoria", QStringLiteral("Inicial"));
            r.rsSolVacantes->Update();
            QVERIFY(g.Guarda(r, Parametros(c), progreso).guardado);
        }
        QSet<QString> vistos;
        for (int intento = 0; intento < 40; ++intento) {
            const pid_t hijo = ::fork();
            QVERIFY(hijo >= 0);
            if (hijo == 0) {
                // Saves two versions in turn until killed.
                GuardadoWord g(c.Programa());
                for (int vez = 0;; ++vez) {
                    RegistroSolicitud r = RegistroLleno();
                    const QString nombre = vez % 2 ? QStringLiteral("Impar") : QStringLiteral("Par");
                    r.Control("txtNombre")->texto = nombre;
                    r.rsSolVacantes->SetValue("NomConvocatoria", nombre);
                    r.rsSolVacantes->Update();
                    AnadeCursos(r.rsSolCursos, 200);
                    g.Guarda(r, Parametros(c), progreso);
                }
            }
            QThread::usleep(1000 + (intento * 7919) % 300000);
            ::kill(hijo, SIGKILL);
            int estado = 0;
            ::waitpid(hijo, &estado, 0);
            GuardadoWord g(c.Programa());
            RegistroSolicitud leido = Registro();
            const ResultadoRecuperacion r = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
            QVERIFY2(r.estado == ResultadoRecuperacion::Estado::Recuperada, qPrintable(r.error));
            QCOMPARE(leido.rsSolVacantes->RecordCount(), 1);
            QCOMPARE(leido.rsSolVacantes->Text("NomConvocatoria"), leido.Control("txtNombre")->texto);
            vistos.insert(leido.Control("txtNombre")->texto);
        }
        // The kills fell at different moments: more than one version was found.
        QVERIFY2(vistos.size() > 1, qPrintable(QStringList(vistos.values()).join(',')));
    }

    // A lock file that cannot be taken, whatever stands in its way, stops the save (and the
    // installing of a pair) naming its path and what is there; reading goes ahead.
    void bloqueoQueNoSePuedeTomar_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("carpeta") << "carpeta" << "Es una carpeta, no un fichero";
        QTest::newRow("enlace a un fichero") << "enlace" << "Es un enlace simbólico, no un fichero";
        QTest::newRow("enlace roto") << "enlace-roto" << "Es un enlace simbólico, no un fichero";
        QTest::newRow("fifo") << "fifo" << "Es una tubería (FIFO), no un fichero";
        QTest::newRow("dispositivo") << "dispositivo" << "Es un dispositivo, no un fichero";
    }
    void bloqueoQueNoSePuedeTomar()
    {
        QFETCH(QString, clase);
        QFETCH(QString, motivo);
        CarpetaPlantillas c;
        ProgresoGeneralMudo progreso;
        {
            GuardadoWord g(c.Programa());
            QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        }
        const QByteArray documento = Lee(c.RutaTemp() + Fichero), listas = Lee(c.RutaTemp() + FicheroListas);
        const QString bloqueo = c.RutaTemp() + GuardadoWord::NombreBloqueo(Fichero);
        const QString ajeno = c.Programa() + "/ajeno.txt";
        QFile f(ajeno);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("de otro") == 7);
        f.close();
        bool sinPermiso = false;
        if (!CreaEstorbo(clase, bloqueo, ajeno, &sinPermiso)) {
            if (sinPermiso) QSKIP("crear un dispositivo requiere ser root");
            QFAIL(qPrintable(clase));
        }
        const QString esperado = "No se ha guardado la solicitud.\nNo se puede tomar el bloqueo de la solicitud, que "
                                 "impide que otra ventana de Marbel o marbel-admin la guarden a la vez:\n" +
                                 bloqueo + "\n" + motivo + ".";

        GuardadoWord g(c.Programa());
        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion r = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QVERIFY2(r.estado == ResultadoRecuperacion::Estado::Recuperada, qPrintable(r.error));
        RegistroSolicitud otro = RegistroLleno();
        otro.Control("txtNombre")->texto = QStringLiteral("Otra");
        const ResultadoGuardado guardado = g.Guarda(otro, Parametros(c), progreso);
        QVERIFY(!guardado.guardado);
        QCOMPARE(guardado.error, esperado);

        // A pair made elsewhere is not moved in either.
        CarpetaPlantillas otra;
        {
            GuardadoWord h(otra.Programa());
            QVERIFY(h.Guarda(otro, Parametros(otra), progreso).guardado);
        }
        QString error;
        QVERIFY(!GuardadoWord::InstalaPar(Fichero, otra.RutaTemp(), c.RutaTemp(), &error));
        QVERIFY2(error.startsWith(esperado.section('\n', 1)), qPrintable(error));

        QCOMPARE(Lee(c.RutaTemp() + Fichero), documento);
        QCOMPARE(Lee(c.RutaTemp() + FicheroListas), listas);
        QCOMPARE(Lee(ajeno), QByteArray("de otro"));
        QVERIFY(QFileInfo(bloqueo).isSymLink() || QFileInfo::exists(bloqueo));
        QVERIFY(!QFileInfo(bloqueo).isFile() || QFileInfo(bloqueo).isSymLink());
    }

    // What stands where the old list file is kept aside during a save is named, not the list
    // file, and is left where it is.
    void listasAnterioresOcupadas_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("carpeta") << "carpeta" << "Es una carpeta, no un fichero.";
        QTest::newRow("fifo") << "fifo" << "Es una tubería (FIFO), no un fichero.";
    }
    void listasAnterioresOcupadas()
    {
        QFETCH(QString, clase);
        QFETCH(QString, motivo);
        CarpetaPlantillas c;
        ProgresoGeneralMudo progreso;
        GuardadoWord g(c.Programa());
        QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        const QByteArray documento = Lee(c.RutaTemp() + Fichero), listas = Lee(c.RutaTemp() + FicheroListas);
        const QString anteriores = c.RutaTemp() + GuardadoWord::NombreListasAnteriores(Fichero);
        QVERIFY(CreaEstorbo(clase, anteriores));
        if (clase == "carpeta") QVERIFY(QDir().mkpath(anteriores + "/dentro"));
        RegistroSolicitud otro = RegistroLleno();
        otro.Control("txtNombre")->texto = QStringLiteral("Otra");
        const ResultadoGuardado r = g.Guarda(otro, Parametros(c), progreso);
        QVERIFY(!r.guardado);
        QCOMPARE(r.error, "No se ha guardado la solicitud.\nNo se puede apartar el fichero de listas anterior mientras "
                          "se guarda, porque en su lugar hay otra cosa:\n" +
                              anteriores + "\n" + motivo);
        QCOMPARE(Lee(c.RutaTemp() + Fichero), documento);
        QCOMPARE(Lee(c.RutaTemp() + FicheroListas), listas);
        QVERIFY(!QFileInfo(anteriores).isFile());
        QVERIFY(QFileInfo::exists(anteriores));
    }

    // A save killed while it wrote leaves its temporary file; the next save removes it.
    void restosDeUnGuardadoMatado()
    {
        CarpetaPlantillas c;
        ProgresoGeneralMudo progreso;
        {
            GuardadoWord g(c.Programa());
            QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        }
        const qint64 lista = Lee(c.RutaTemp() + FicheroListas).size();
        const pid_t hijo = ::fork();
        QVERIFY(hijo >= 0);
        if (hijo == 0) {
            // Room for the list file but not the document: the kernel kills the process (SIGXFSZ)
            // in the middle of writing it.
            rlimit limite{};
            getrlimit(RLIMIT_FSIZE, &limite);
            limite.rlim_cur = rlim_t(lista + 200);
            setrlimit(RLIMIT_FSIZE, &limite);
            GuardadoWord g(c.Programa());
            g.Guarda(RegistroLleno(), Parametros(c), progreso);
            ::_exit(0);
        }
        int estado = 0;
        QCOMPARE(::waitpid(hijo, &estado, 0), hijo);
        QVERIFY(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXFSZ);
        const QString resto = "." + Fichero + "." + QString::number(hijo) + ".";
        QStringList quedan = QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(quedan.filter(resto).size() == 1, qPrintable(quedan.join(' ')));

        GuardadoWord g(c.Programa());
        RegistroSolicitud leido = Registro();
        QVERIFY(g.Recupera(Fichero, c.RutaTemp(), leido, progreso).estado == ResultadoRecuperacion::Estado::Recuperada);
        QVERIFY(g.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        g.Libera();
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList({Fichero, FicheroListas}));
    }

    // What stands at an application's path when it is no file is said as what it is, and never
    // opened: a FIFO would hold the reading until someone wrote to it.
    void recuperaLoQueNoEsUnFichero_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("fifo") << "fifo" << "es una tubería (FIFO), no un fichero";
        QTest::newRow("carpeta") << "carpeta" << "es una carpeta, no un fichero";
        QTest::newRow("enlace a un dispositivo") << "enlace" << "es un enlace simbólico a un dispositivo, no un fichero";
    }
    void recuperaLoQueNoEsUnFichero()
    {
        QFETCH(QString, clase);
        QFETCH(QString, motivo);
        CarpetaPlantillas c;
        const QString ruta = c.RutaTemp() + Fichero;
        std::optional<GuardaFifo> guarda;
        if (clase == "fifo") {
            QVERIFY(CreaFifo(ruta));
            guarda.emplace(ruta); // lets a reading that did block go on, to fail here
        } else if (clase == "carpeta") {
            QVERIFY(QDir().mkdir(ruta));
        } else {
            QVERIFY(QFile::link("/dev/zero", ruta));
        }
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion r = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QCOMPARE(r.estado, ResultadoRecuperacion::Estado::NoAbierta);
        QCOMPARE(r.error, "No se puede abrir la solicitud " + ruta + ": " + motivo);
        // Nothing left locked or made beside it.
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{Fichero});
    }

    // An application saved under its NIF with the letter in lower case (copied by hand) is the
    // one a save writes over: no second pair beside it.
    void nifEnMinusculaEnElNombre()
    {
        CarpetaPlantillas c;
        ProgresoGeneralMudo progreso;
        const QString minuscula = QStringLiteral("12345678zA5____0A.doc");
        const QString listasMinuscula = GuardadoWord::NombreFicheroListas(minuscula);
        {
            GuardadoWord g(c.Programa());
            ParametrosGuardado p = Parametros(c);
            p.fichero = minuscula;
            QVERIFY(g.Guarda(RegistroLleno(), p, progreso).guardado);
        }
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList({minuscula, listasMinuscula}));
        GuardadoWord g(c.Programa());
        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion r = g.Recupera(minuscula, c.RutaTemp(), leido, progreso);
        QVERIFY2(r.estado == ResultadoRecuperacion::Estado::Recuperada, qPrintable(r.error));
        // The form names the file from its NIF field, in upper case.
        RegistroSolicitud cambiado = RegistroLleno();
        cambiado.Control("txtNombre")->texto = QStringLiteral("Cambiado");
        QVERIFY(g.Guarda(cambiado, Parametros(c), progreso).guardado);
        g.Libera();
        QCOMPARE(QDir(c.RutaTemp()).entryList(QDir::Files | QDir::Hidden), QStringList({minuscula, listasMinuscula}));
        RegistroSolicitud otraVez = Registro();
        QVERIFY(g.Recupera(minuscula, c.RutaTemp(), otraVez, progreso).estado ==
                ResultadoRecuperacion::Estado::Recuperada);
        QCOMPARE(otraVez.Control("txtNombre")->texto, QStringLiteral("Cambiado"));
    }

    // Someone else's application under this person's name is not opened.
    void solicitudDeOtroNif()
    {
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        RegistroSolicitud otro = RegistroLleno();
        otro.Control("txtDNI")->texto = QStringLiteral("87654321X");
        QVERIFY(g.Guarda(otro, Parametros(c), progreso).guardado); // saved under 12345678Z's name
        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion r = g.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QCOMPARE(r.estado, ResultadoRecuperacion::Estado::NoAbierta);
        QVERIFY2(r.error.contains("12345678Z") && r.error.contains("87654321X"), qPrintable(r.error));
        QVERIFY(leido.rsSolVacantes->RecordCount() == 0);
    }

    // Open in one place at a time: another program (here, another saver) can neither open nor
    // save it until the first lets it go.
    void abiertaEnOtraVentana()
    {
        CarpetaPlantillas c;
        ProgresoGeneralMudo progreso;
        GuardadoWord primero(c.Programa());
        QVERIFY(primero.Guarda(RegistroLleno(), Parametros(c), progreso).guardado);
        const QByteArray documento = Lee(c.RutaTemp() + Fichero);
        GuardadoWord segundo(c.Programa());
        RegistroSolicitud leido = Registro();
        const ResultadoRecuperacion r = segundo.Recupera(Fichero, c.RutaTemp(), leido, progreso);
        QCOMPARE(r.estado, ResultadoRecuperacion::Estado::NoAbierta);
        QVERIFY2(r.error.contains("está abierta en otra ventana de Marbel"), qPrintable(r.error));
        RegistroSolicitud otro = RegistroLleno();
        otro.Control("txtNombre")->texto = QStringLiteral("Otra");
        const ResultadoGuardado g = segundo.Guarda(otro, Parametros(c), progreso);
        QVERIFY(!g.guardado);
        QVERIFY2(g.error.contains("está abierta en otra ventana"), qPrintable(g.error));
        QCOMPARE(Lee(c.RutaTemp() + Fichero), documento);
        primero.Libera();
        QCOMPARE(segundo.Recupera(Fichero, c.RutaTemp(), leido, progreso).estado,
                 ResultadoRecuperacion::Estado::Recuperada);
    }

    // A link planted at either file's path is refused and what it points to is left alone; new
    // files of an installed program are their owner's alone.
    void enlacesYPermisos_data()
    {
        QTest::addColumn<bool>("enLaLista");
        QTest::newRow("enlace en el fichero de listas") << true;
        QTest::newRow("enlace en el documento") << false;
    }
    void enlacesYPermisos()
    {
        QFETCH(bool, enLaLista);
        CarpetaPlantillas c;
        GuardadoWord g(c.Programa());
        ProgresoGeneralMudo progreso;
        const QString ajeno = c.Programa() + "/ajeno.txt";
        QFile f(ajeno);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("de otro") == 7);
        f.close();
        QVERIFY(QFile::link(ajeno, c.RutaTemp() + (enLaLista ? FicheroListas : Fichero)));
        const ResultadoGuardado r = g.Guarda(RegistroLleno(), Parametros(c), progreso);
        QVERIFY(!r.guardado);
        QVERIFY2(r.error.contains("es un enlace simbólico"), qPrintable(r.error));
        QCOMPARE(Lee(ajeno), QByteArray("de otro"));
        QFile::remove(c.RutaTemp() + (enLaLista ? FicheroListas : Fichero));
        ParametrosGuardado p = Parametros(c);
        p.modoFicheros = 0600;
        QVERIFY(g.Guarda(RegistroLleno(), p, progreso).guardado);
        for (const QString& nombre : {Fichero, FicheroListas})
            QCOMPARE(QFile::permissions(c.RutaTemp() + nombre) & ~(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);
    }
};

MARBEL_TEST_MAIN(TestGuardadoWord)
#include "TestGuardadoWord.moc"
