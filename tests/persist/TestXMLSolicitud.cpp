/*
 * Tests the file that saves and reloads an application's four lists: Vacantes, Resultas, Cursos
 * and Documentos. EscribeXMLSolicitud composes ISO-8859-1 bytes from the tables, checks them and
 * writes them, with a trace path for text that fails the check. LeeXMLSolicitud reads a file back
 * into tables, appending rows only when the whole file passes its strict checks and limits;
 * otherwise it reports why in `motivo`. The helpers build rows and byte files. ListasBuenas is a
 * file as the program writes it, and the data rows break it one way each. The compose functions,
 * the validity checks and the limits are also exercised on their own.
 */
#include <QDir>
#include <QFile>

#include <limits>
#include <optional>
#include <QTemporaryDir>
#include <QTest>

#include "FicherosPrueba.h"
#include "TablasCatalogo.h"
#include "TestMain.h"
#include "XMLSolicitud.h"

using namespace marbel;

namespace {

// The four application tables, empty.
struct Listas
{
    // The tables are made by the same creators the application uses, so their columns and column
    // order match what the reader and writer expect.
    Listas()
    {
        CreaRsSolicitud(vacantes);
        CreaRsSolicitud(resultas);
        CreaRsCursos(cursos);
        CreaRsDocumentos(documentos);
    }
    // The file name comes first and the folder, with a trailing '/', second. The trace file is
    // placed in the same folder so tests can check whether it was written.
    EscrituraXML Escribe(const QString& carpeta, const QString& nombre = QStringLiteral("S.xml"))
    {
        return EscribeXMLSolicitud(nombre, carpeta + '/', vacantes, resultas, cursos, documentos,
                                   carpeta + QStringLiteral("/traza.txt"));
    }
    // LeeXMLSolicitud takes the folder first and Resultas before Vacantes, the reverse of the
    // writer's order. This wrapper hides that difference. `destino` may be this same object, to
    // read into tables that already hold rows.
    LecturaXML Lee(const QString& carpeta, Listas& destino, const QString& nombre = QStringLiteral("S.xml")) const
    {
        return LeeXMLSolicitud(carpeta + '/', nombre, destino.resultas, destino.vacantes, destino.cursos,
                               destino.documentos);
    }
    RecordsetPtr vacantes, resultas, cursos, documentos;
};

// Appends one post whose location fields are always the same. Id and order are stored as qlonglong
// so the table holds numbers, not text. The demarcation defaults to empty, which is written as an
// empty element.
void Plaza(const RecordsetPtr& t, int id, int orden, const QString& codigo, const QString& nombre,
           const QString& consejeria = QStringLiteral("Hospital"), const QString& demarcacion = QString())
{
    t->AddNew();
    t->SetValue("IdSolicitud", qlonglong(id));
    t->SetValue("Orden", qlonglong(orden));
    t->SetValue("CodConvocatoria", codigo);
    t->SetValue("NomConvocatoria", nombre);
    t->SetValue("Consejeria", consejeria);
    t->SetValue("Localidad", QStringLiteral("Almería (Almería)"));
    t->SetValue("CodArea", QStringLiteral("01"));
    t->SetValue("CodZona", QStringLiteral("0101"));
    t->SetValue("Area", QStringLiteral("Almería"));
    t->SetValue("Zona", QStringLiteral("Almería Centro"));
    t->SetValue("Demarcacion", demarcacion);
    t->Update();
}

// Appends one course with every field set. Hours, year and id are stored as numbers.
void Curso(const RecordsetPtr& t, const QString& curso, int horas, int ano, const QString& centro, int id)
{
    t->AddNew();
    t->SetValue("Curso", curso);
    t->SetValue("NHoras", qlonglong(horas));
    t->SetValue("Ano", qlonglong(ano));
    t->SetValue("Centro", centro);
    t->SetValue("IdCurso", qlonglong(id));
    t->Update();
}

// Hours are passed as text, so a value such as "1,5" with a decimal comma is stored and written as
// given.
void Documento(const RecordsetPtr& t, int id, const QString& documento, const QString& horas, const QString& fecha,
               const QString& centro)
{
    t->AddNew();
    t->SetValue("IdDocumento", qlonglong(id));
    t->SetValue("Documento", documento);
    t->SetValue("Horas", horas);
    t->SetValue("Fecha", fecha);
    t->SetValue("Centro", centro);
    t->Update();
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// content.
QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here records the failure and returns from this helper only; the calling test
// goes on with whatever is at the path.
void Escribe(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// Every row of a table as text, fields joined by "|".
QStringList Filas(const RecordsetPtr& t)
{
    // Each row's fields are joined in column order. TextAt shows a number that was never set as an
    // empty field.
    QStringList filas;
    for (int i = 0; i < t->RecordCount(); ++i) {
        QStringList campos;
        for (int c = 0; c < t->FieldCount(); ++c)
            campos << t->TextAt(i, c);
        filas << campos.join('|');
    }
    return filas;
}

// A list file as the program writes it: two Vacantes, one Resulta, one course and one document,
// each entry with every field. The rows of the tests below break it one way each.
QByteArray ListasBuenas()
{
    // The Latin-1 bytes are split into separate literals because a hex escape would otherwise take
    // in the hex letters that follow ("d", "a"). %C and %O are placeholders filled by conCodigo.
    const QByteArray plaza = "<Plaza><CodConvocatoria>%C</CodConvocatoria><NomConvocatoria>M\xe9" "dico</NomConvocatoria>"
                             "<Orden>%O</Orden><Localidad>Almer\xed" "a</Localidad><Consejeria>Distrito</Consejeria>"
                             "<IdSolicitud>%O</IdSolicitud><CodArea>01</CodArea><CodZona>0101</CodZona>"
                             "<Demarcacion></Demarcacion><Area>Almer\xed" "a</Area><Zona>Centro</Zona></Plaza>";
    // Works on a copy of the template, so each call starts from the placeholders. The order is
    // used for both Orden and IdSolicitud.
    const auto conCodigo = [&](const char* codigo, const char* orden) {
        return QByteArray(plaza).replace("%C", codigo).replace("%O", orden);
    };
    // The root carries a Guardado attribute, which tests read back as the save mark. The file has
    // two Vacantes, one Resulta, one course and one document.
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas Guardado=\"20240312103000-ab\"><Vacantes>" +
           conCodigo("04001", "1") + conCodigo("04002", "2") + "</Vacantes><Resultas>" + conCodigo("04501", "1") +
           "</Resultas><Cursos><CursoRealizado><Curso>Urgencias</Curso><NHoras>20</NHoras><Ano>2019</Ano>"
           "<Centro>Hospital</Centro><IdCurso>1</IdCurso></CursoRealizado></Cursos><Documentos><Doc>"
           "<Documento>T\xedtulo</Documento><IdDocumento>1</IdDocumento><Horas>10</Horas><Fecha>01/02/2003</Fecha>"
           "<Centro>Escuela</Centro></Doc></Documentos></Plazas>";
}

// The bytes with the first `cuantas` (all with -1) occurrences of `de` replaced by `a`.
QByteArray Cambia(QByteArray bytes, const QByteArray& de, const QByteArray& a, int cuantas = -1)
{
    // `desde` moves past the inserted text, so a replacement that contains `de` is not matched
    // again. Inserting a post before "<Vacantes>" with a text that ends in "<Vacantes>" would
    // otherwise loop forever with `cuantas` at -1.
    qsizetype desde = 0;
    // A negative `cuantas` means no limit; the loop then ends only when no occurrence is left.
    for (int i = 0; cuantas < 0 || i < cuantas; ++i) {
        const qsizetype en = bytes.indexOf(de, desde);
        if (en < 0) break;
        bytes.replace(en, de.size(), a);
        desde = en + a.size();
    }
    return bytes;
}

// A list file whose Vacantes are `n` posts of one code each.
QByteArray ConPlazas(int n)
{
    // Each entry holds only a code and an order number, and every entry has the same code. The
    // other three lists are written as short empty elements.
    QByteArray plazas;
    plazas.reserve(n * 60);
    for (int i = 1; i <= n; ++i)
        plazas += "<Plaza><CodConvocatoria>04001</CodConvocatoria><Orden>" + QByteArray::number(i) + "</Orden></Plaza>";
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas><Vacantes>" + plazas +
           "</Vacantes><Resultas/><Cursos/><Documentos/></Plazas>";
}

} // namespace

class TestXMLSolicitud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Empty tables still give all four containers, in order, with nothing between the elements.
    // With no mark given, the root has no Guardado attribute.
    void solicitudVaciaSoloContenedores()
    {
        QTemporaryDir dir;
        Listas l;
        QCOMPARE(l.Escribe(dir.path()).estado, EscrituraXML::Estado::Escrito);
        QCOMPARE(Lee(dir.filePath("S.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas><Vacantes></Vacantes>"
                            "<Resultas></Resultas><Cursos></Cursos><Documentos></Documentos></Plazas>"));
    }

    // The bytes of one entry of each list: element order, decimal numbers, empty elements,
    // ISO-8859-1, every "&" and "<" escaped (course names and centres too: "&" is common there).
    void bytesDeCadaLista()
    {
        QTemporaryDir dir;
        Listas l;
        // The consejería "Centro <Norte>" is expected as "Centro &lt;Norte>": only "<" and "&" are
        // escaped in text, and ">" is left alone.
        Plaza(l.vacantes, 7, 1, "12345", "Médico & Cirujano", "Centro <Norte>", "Poniente");
        Plaza(l.resultas, 3, 2, "23456", "Enfermería");
        Curso(l.cursos, "Urgencias & Emergencias", 20, 2019, "Escuela & Salud", 4);
        Documento(l.documentos, 1, "Título & diploma", "1,5", "01/02/2003", "Hospital & Co");
        QCOMPARE(l.Escribe(dir.path()).estado, EscrituraXML::Estado::Escrito);
        // Built as a QString and converted with toLatin1, so each accented letter becomes the
        // single byte an ISO-8859-1 file holds.
        const QByteArray esperado = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas><Vacantes><Plaza>"
            "<CodConvocatoria>12345</CodConvocatoria><NomConvocatoria>Médico &amp; Cirujano</NomConvocatoria>"
            "<Orden>1</Orden><Localidad>Almería (Almería)</Localidad><Consejeria>Centro &lt;Norte></Consejeria>"
            "<IdSolicitud>7</IdSolicitud><CodArea>01</CodArea><CodZona>0101</CodZona>"
            "<Demarcacion>Poniente</Demarcacion><Area>Almería</Area><Zona>Almería Centro</Zona></Plaza></Vacantes>"
            "<Resultas><Plaza><CodConvocatoria>23456</CodConvocatoria><NomConvocatoria>Enfermería</NomConvocatoria>"
            "<Orden>2</Orden><Localidad>Almería (Almería)</Localidad><Consejeria>Hospital</Consejeria>"
            "<IdSolicitud>3</IdSolicitud><CodArea>01</CodArea><CodZona>0101</CodZona><Demarcacion></Demarcacion>"
            "<Area>Almería</Area><Zona>Almería Centro</Zona></Plaza></Resultas>"
            "<Cursos><CursoRealizado><Curso>Urgencias &amp; Emergencias</Curso><NHoras>20</NHoras><Ano>2019</Ano>"
            "<Centro>Escuela &amp; Salud</Centro><IdCurso>4</IdCurso></CursoRealizado></Cursos>"
            "<Documentos><Doc><Documento>Título &amp; diploma</Documento><IdDocumento>1</IdDocumento>"
            "<Horas>1,5</Horas><Fecha>01/02/2003</Fecha><Centro>Hospital &amp; Co</Centro></Doc></Documentos>"
            "</Plazas>").toLatin1();
        QCOMPARE(Lee(dir.filePath("S.xml")), esperado);
    }

    // Numbers go as the table writes them as text: decimal, "-" before a negative one, nothing
    // for one never set. Each table is walked in the order it shows (its sort) and left at its end.
    void numerosYOrdenDeLaTabla_data()
    {
        // An invalid QVariant leaves IdCurso unset in the row, which is written as an empty
        // element.
        QTest::addColumn<QVariant>("id"); // none: never set
        QTest::addColumn<QByteArray>("escrito");
        QTest::newRow("cero") << QVariant::fromValue<qlonglong>(0) << QByteArray("<IdCurso>0</IdCurso>");
        QTest::newRow("negativo") << QVariant::fromValue<qlonglong>(-42) << QByteArray("<IdCurso>-42</IdCurso>");
        QTest::newRow("mayor") << QVariant::fromValue<qlonglong>(std::numeric_limits<qint64>::max())
                               << QByteArray("<IdCurso>9223372036854775807</IdCurso>");
        QTest::newRow("menor") << QVariant::fromValue<qlonglong>(std::numeric_limits<qint64>::min())
                               << QByteArray("<IdCurso>-9223372036854775808</IdCurso>");
        QTest::newRow("sin valor") << QVariant() << QByteArray("<IdCurso></IdCurso>");
    }
    void numerosYOrdenDeLaTabla()
    {
        QFETCH(QVariant, id);
        QFETCH(QByteArray, escrito);
        Listas l;
        // Rows go in as B, A, C. The "Curso DESC" sort then shows C, B, A, and the writer must
        // follow the order shown, not the order of insertion.
        Curso(l.cursos, "B", 1, 2001, "c", 1);
        l.cursos->AddNew();
        l.cursos->SetValue("Curso", QStringLiteral("A"));
        // Row A gets only a name and possibly an id, so its hours and year remain unset.
        if (id.isValid()) l.cursos->SetValue("IdCurso", id);
        l.cursos->Update();
        Curso(l.cursos, "C", 3, 2003, "c", 3);
        l.cursos->SetSort(QStringLiteral("Curso DESC"));
        QByteArray bytes;
        // An empty mark gives no Guardado attribute. `bytes` receives the output.
        ComponeBytesXMLSolicitud(l.vacantes, l.resultas, l.cursos, l.documentos, {}, bytes);
        const qsizetype c = bytes.indexOf("<Curso>C</Curso>"), b = bytes.indexOf("<Curso>B</Curso>"),
                        a = bytes.indexOf("<Curso>A</Curso>");
        // `c > 0` holds because the declaration and the containers come first. The three
        // comparisons check that the entries appear in sorted order.
        QVERIFY(c > 0 && c < b && b < a);
        // Searching from A's position onward limits the check to A's own entry, since A is the
        // last course and Documentos is empty.
        QVERIFY(bytes.mid(a).contains(escrito));
        QVERIFY(bytes.contains("<NHoras>1</NHoras>") && bytes.contains("<Ano>2003</Ano>"));
        // The row never given hours: an empty element, as its text is empty.
        QVERIFY(bytes.mid(a).startsWith("<Curso>A</Curso><NHoras></NHoras><Ano></Ano>"));
        // Composing walks the table to its end and leaves the cursor there. Code that relies on
        // the current row must reposition after a save.
        QVERIFY(l.cursos->Eof());
        // The text route, decoded as Latin-1, must match the bytes exactly.
        QCOMPARE(QString::fromLatin1(bytes), ComponeXMLSolicitud(l.vacantes, l.resultas, l.cursos, l.documentos));
    }

    // Lists, order numbers and ids survive; every "&" or "<" comes back as typed, and a character
    // ISO-8859-1 lacks too; the save mark comes back from the root.
    void idaYVuelta()
    {
        QTemporaryDir dir;
        Listas l;
        // Forty posts, each with "<" and "&" in its name, so escaping is exercised many times
        // over.
        for (int i = 1; i <= 40; ++i)
            Plaza(l.vacantes, 100 + i, i, QStringLiteral("%1").arg(10000 + i), QStringLiteral("Plaza %1 <A&B>").arg(i));
        // "€" and "ő" have no ISO-8859-1 byte, yet they must come back unchanged after the round
        // trip.
        Plaza(l.resultas, 9, 1, "55555", "Plaza €uro", "Centro & Hospital");
        Plaza(l.resultas, 4, 2, "66666", "Ünïcode ő");
        Curso(l.cursos, "Primeros & auxilios", 30, 2020, "Hospital <Sur>", 1);
        Curso(l.cursos, "Gestión", 0, 2021, "", 2);
        Documento(l.documentos, 1, "Cert. A&B", "10", "31/12/2020", "A & B <C>");
        const QStringList vacantes = Filas(l.vacantes), resultas = Filas(l.resultas);
        // The mark holds "&" and a double quote, which must be escaped inside the root attribute
        // and restored on reading.
        QCOMPARE(EscribeXMLSolicitud("S.xml", dir.path() + '/', l.vacantes, l.resultas, l.cursos, l.documentos,
                                     dir.filePath("traza.txt"), "20261213-a&b\"")
                     .estado,
                 EscrituraXML::Estado::Escrito);

        Listas leidas;
        const LecturaXML r = l.Lee(dir.path(), leidas);
        QVERIFY2(r.Leido(), qPrintable(r.motivo));
        QCOMPARE(r.marca, QString("20261213-a&b\""));
        // A clean file read back gives no notices.
        QVERIFY(r.avisos.isEmpty());
        QCOMPARE(Filas(leidas.vacantes), vacantes);
        QCOMPARE(Filas(leidas.resultas), resultas);
        // Columns come in the table's order: Curso, NHoras, Ano, Centro, IdCurso. The empty centre
        // of "Gestión" appears as nothing between the bars.
        QCOMPARE(Filas(leidas.cursos), QStringList({"Primeros & auxilios|30|2020|Hospital <Sur>|1", "Gestión|0|2021||2"}));
        QCOMPARE(Filas(leidas.documentos), QStringList({"1|Cert. A&B|10|31/12/2020|A & B <C>"}));
    }

    // Letters that in ISO-8859-1 happen to spell UTF-8 («Ã©», «ï»¿»), alone or in the save mark,
    // are written so that the reader does not take the file for UTF-8 declared wrongly: what is
    // saved always opens again, as it was.
    void letrasQueParecenUtf8_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("marca");
        // Each row puts the look-alike letters in the name, in the mark, or among other letters.
        // The round trip must return both the name and the mark exactly.
        QTest::newRow("en un nombre") << QStringLiteral("MÃ©dico") << QStringLiteral("20261213-1");
        QTest::newRow("en la marca") << QStringLiteral("Médico") << QStringLiteral("aï»¿");
        QTest::newRow("con otras letras") << QStringLiteral("Ã© y ñ") << QStringLiteral("m");
    }
    void letrasQueParecenUtf8()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, marca);
        QTemporaryDir dir;
        Listas l;
        Plaza(l.vacantes, 1, 1, "12345", nombre);
        QCOMPARE(EscribeXMLSolicitud("S.xml", dir.path() + '/', l.vacantes, l.resultas, l.cursos, l.documentos,
                                     dir.filePath("traza.txt"), marca)
                     .estado,
                 EscrituraXML::Estado::Escrito);
        Listas leidas;
        const LecturaXML r = l.Lee(dir.path(), leidas);
        QVERIFY2(r.Leido(), qPrintable(r.motivo));
        QCOMPARE(r.marca, marca);
        QCOMPARE(Filas(leidas.vacantes), Filas(l.vacantes));
    }

    // A file written before every value was escaped held blanks for a course's "&": it reads as
    // it is, and has no save mark.
    void ficheroAntiguoSeLeeTalCual()
    {
        // Written by hand: blanks stand where an "&" would be, and the root has no Guardado
        // attribute.
        QTemporaryDir dir;
        Escribe(dir.filePath("S.xml"),
                "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas><Vacantes></Vacantes><Resultas></Resultas>"
                "<Cursos><CursoRealizado><Curso>Urgencias   Emergencias</Curso><NHoras>20</NHoras><Ano>2019</Ano>"
                "<Centro>Escuela   Salud</Centro><IdCurso>4</IdCurso></CursoRealizado></Cursos><Documentos></Documentos>"
                "</Plazas>");
        Listas l;
        // Reads into the same empty tables it came from.
        const LecturaXML r = l.Lee(dir.path(), l);
        QVERIFY(r.Leido());
        QCOMPARE(r.marca, QString());
        QCOMPARE(Filas(l.cursos), QStringList({"Urgencias   Emergencias|20|2019|Escuela   Salud|4"}));
    }

    // Reading appends in file order with the stored order numbers and ids, never renumbers and
    // never empties what the tables held.
    void leerSoloAnade()
    {
        QTemporaryDir dir;
        // A CRLF follows the declaration, Resultas is a short empty element, and the course has a
        // non-numeric NHoras plus missing fields. All of these read without damage.
        Escribe(dir.filePath("S.xml"),
                "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Plazas><Vacantes>"
                "<Plaza><CodConvocatoria>00003</CodConvocatoria><Orden>9</Orden><IdSolicitud>30</IdSolicitud></Plaza>"
                "<Plaza><CodConvocatoria>00001</CodConvocatoria><Orden>2</Orden><IdSolicitud>10</IdSolicitud></Plaza>"
                "<Plaza><CodConvocatoria>00002</CodConvocatoria><Orden>5</Orden><IdSolicitud>20</IdSolicitud></Plaza>"
                "</Vacantes><Resultas/><Cursos><CursoRealizado><Curso>Gesti\xf3n</Curso><NHoras>x</NHoras>"
                "</CursoRealizado></Cursos><Documentos></Documentos></Plazas>");
        Listas l;
        // A row that is already present must stay first. The file's three posts are appended after
        // it.
        Plaza(l.vacantes, 1, 1, "99999", "Ya elegida");
        const LecturaXML r = l.Lee(dir.path(), l);
        QVERIFY(r.Leido());
        // The number that spells none is said.
        QCOMPARE(r.avisos, QStringList({"Cursos, entrada 1: «x» no es un número en NHoras; se deja vacío."}));
        QCOMPARE(l.vacantes->RecordCount(), 4);
        QStringList codigos, ordenes, ids;
        for (int i = 0; i < 4; ++i) {
            codigos << l.vacantes->TextAt(i, l.vacantes->FieldIndex("CodConvocatoria"));
            ordenes << l.vacantes->TextAt(i, l.vacantes->FieldIndex("Orden"));
            ids << l.vacantes->TextAt(i, l.vacantes->FieldIndex("IdSolicitud"));
        }
        QCOMPARE(codigos, QStringList({"99999", "00003", "00001", "00002"}));
        QCOMPARE(ordenes, QStringList({"1", "9", "2", "5"}));
        QCOMPARE(ids, QStringList({"1", "30", "10", "20"}));
        // Missing elements and a number that spells none leave their fields empty.
        QCOMPARE(l.vacantes->TextAt(1, l.vacantes->FieldIndex("NomConvocatoria")), QString());
        // "x" became empty and the missing Ano, Centro and IdCurso stayed empty, giving four empty
        // fields after the name.
        QCOMPARE(Filas(l.cursos), QStringList({"Gestión||||"}));
    }

    void ficheroQueNoSeLeeNoAnadeNada_data()
    {
        // A minimal valid file with one post, from which the truncated rows are cut.
        const QByteArray decl("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
        const QByteArray bueno = decl + "<Plazas><Vacantes><Plaza><CodConvocatoria>00001</CodConvocatoria><Orden>1</Orden>"
                                        "<IdSolicitud>1</IdSolicitud></Plaza></Vacantes><Resultas></Resultas><Cursos>"
                                        "</Cursos><Documentos></Documentos></Plazas>";
        // `clase` picks what is created at the path: nothing, a file, a folder, a fifo, a link to
        // /dev/zero, or a link to a missing target.
        QTest::addColumn<QString>("clase"); // what stands at the path
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("motivo");
        // The states are stored as int so QTest data columns can hold them, and are compared as
        // int.
        const int noExiste = int(LecturaXML::Estado::NoExiste), danado = int(LecturaXML::Estado::Danado);
        QTest::newRow("no existe") << "nada" << QByteArray() << noExiste << "no existe";
        QTest::newRow("vacío") << "fichero" << QByteArray() << danado << "no es un XML válido";
        // Half the file, or all but its last byte (the final ">" of "</Plazas>"), must both be
        // refused as invalid XML.
        QTest::newRow("cortado") << "fichero" << bueno.left(bueno.size() / 2) << danado << "no es un XML válido";
        QTest::newRow("cortado tras un byte") << "fichero" << bueno.left(bueno.size() - 1) << danado
                                              << "no es un XML válido";
        // "</Ordem>" no longer matches its opening tag, so the XML is not well formed.
        QTest::newRow("un byte cambiado") << "fichero" << QByteArray(bueno).replace("</Orden>", "</Ordem>") << danado
                                          << "no es un XML válido";
        QTest::newRow("mal formado") << "fichero"
                                     << decl + "<Plazas><Vacantes><Plaza><NomConvocatoria>A & B</NomConvocatoria></Plaza>"
                                     << danado << "no es un XML válido";
        QTest::newRow("otra codificación") << "fichero"
                                           << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><Plazas>\xff\xfe</Plazas>")
                                           << danado << "UTF-8";
        QTest::newRow("no es XML") << "fichero" << QByteArray("PK\x03\x04 un documento, no una lista") << danado
                                   << "no es un XML válido";
        QTest::newRow("otra raíz") << "fichero" << decl + "<Usuarios><Vacantes/></Usuarios>" << danado
                                   << "su elemento raíz no es <Plazas>";
        QTest::newRow("falta una lista") << "fichero" << decl + "<Plazas><Vacantes/><Resultas/><Cursos/></Plazas>"
                                         << danado << "le falta la lista <Documentos>";
        QTest::newRow("lista repetida")
            << "fichero" << decl + "<Plazas><Vacantes/><Resultas/><Vacantes/><Cursos/><Documentos/></Plazas>" << danado
            << "la lista <Vacantes> aparece dos veces";
        // Twenty thousand nested elements must be refused with a reason about levels, so nesting
        // depth is bounded while reading.
        QTest::newRow("anidado sin fin") << "fichero" << decl + QByteArray("<a>").repeated(20000) + QByteArray("</a>").repeated(20000)
                                         << danado << "niveles";
        QTest::newRow("carpeta") << "carpeta" << QByteArray() << danado << "es una carpeta";
        QTest::newRow("fifo") << "fifo" << QByteArray() << danado << "tubería";
        QTest::newRow("dispositivo") << "dispositivo" << QByteArray() << danado << "dispositivo";
        // A link to a missing target is reported the same as a missing file.
        QTest::newRow("enlace roto") << "enlace-roto" << QByteArray() << danado << "no existe";
    }
    void ficheroQueNoSeLeeNoAnadeNada()
    {
        QFETCH(QString, clase);
        QFETCH(QByteArray, contenido);
        QFETCH(int, estado);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        const QString ruta = dir.filePath("S.xml");
        // Held in an optional so that only the fifo row constructs a guard. The guard lives until
        // the test ends.
        std::optional<pruebas::GuardaFifo> guarda;
        if (clase == "fichero")
            Escribe(ruta, contenido);
        else if (clase == "carpeta")
            QVERIFY(QDir(dir.path()).mkdir("S.xml"));
        else if (clase == "fifo") {
            QVERIFY(pruebas::CreaFifo(ruta));
            guarda.emplace(ruta);
        } else if (clase == "dispositivo")
            QVERIFY(QFile::link("/dev/zero", ruta));
        else if (clase == "enlace-roto")
            QVERIFY(QFile::link("no-existe.xml", ruta));
        Listas l;
        // A row already present must survive any refused read: nothing is added and nothing is
        // removed.
        Curso(l.cursos, "Antes", 1, 2000, "", 1);
        const LecturaXML r = l.Lee(dir.path(), l);
        QCOMPARE(int(r.estado), estado);
        QVERIFY2(r.motivo.contains(motivo), qPrintable(r.motivo));
        // Even files whose damage lies after a complete post must not add that post.
        QCOMPARE(l.vacantes->RecordCount(), 0);
        QCOMPARE(Filas(l.cursos), QStringList({"Antes|1|2000||1"}));
    }

    // The file is read strictly: whatever it holds that the format does not is damage, said with
    // where it is, and nothing of the file is added. Read leniently, each of these lost posts,
    // courses or documents without a word, and the next save wrote the lists without them.
    void loQueElFormatoNoTieneEsDano_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("motivo");
        const QByteArray b = ListasBuenas();
        // With a count of 2, "Plaza>" is replaced in the first entry's opening and closing tags
        // only, so only the first Vacante becomes <plaza>.
        QTest::newRow("una entrada <plaza>") << Cambia(b, "Plaza>", "plaza>", 2)
                                             << "la lista <Vacantes> tiene un elemento <plaza>";
        // Cambia handles the opening tags and QByteArray::replace the closing ones, so every entry
        // becomes <plaza>.
        QTest::newRow("todas las entradas <plaza>") << Cambia(b, "<Plaza>", "<plaza>").replace("</Plaza>", "</plaza>")
                                                    << "la lista <Vacantes> tiene un elemento <plaza>";
        // The byte \xe7 is ç in ISO-8859-1; the reason shows the element name decoded as "Plaça".
        QTest::newRow("<Plaça>") << Cambia(b, "Plaza>", "Pla\xe7" "a>", 2) << "un elemento <Plaça>";
        // Only the first entry is wrapped in a prefixed element, and the reason names it with its
        // prefix.
        QTest::newRow("Plaza con espacio de nombres")
            << Cambia(Cambia(b, "<Plaza>", "<m:Plaza xmlns:m=\"urn:marbel\">", 1), "</Plaza>", "</m:Plaza>", 1)
            << "un elemento <m:Plaza>";
        // A namespace declaration on the root is reported as an attribute the root does not allow.
        QTest::newRow("espacio de nombres en la raíz")
            << Cambia(b, "<Plazas ", "<Plazas xmlns=\"urn:marbel\" ") << "<Plazas> tiene el atributo xmlns";
        QTest::newRow("Plaza dentro de otro elemento")
            << Cambia(Cambia(b, "<Vacantes>", "<Vacantes><Grupo>"), "</Vacantes>", "</Grupo></Vacantes>")
            << "la lista <Vacantes> tiene un elemento <Grupo>";
        // A post placed before "<Vacantes>" sits directly under the root, where no post belongs.
        QTest::newRow("Plaza fuera de su lista")
            << Cambia(b, "<Vacantes>", "<Plaza><CodConvocatoria>04009</CodConvocatoria></Plaza><Vacantes>")
            << "<Plazas> tiene un elemento <Plaza>";
        QTest::newRow("<doc>") << Cambia(b, "Doc>", "doc>") << "la lista <Documentos> tiene un elemento <doc>";
        QTest::newRow("curso en los documentos")
            << Cambia(b, "<Documentos>", "<Documentos><CursoRealizado><Curso>A</Curso></CursoRealizado>")
            << "la lista <Documentos> tiene un elemento <CursoRealizado>";
        // With a count of 1, only the first Vacante gets the unknown field, so the reason names
        // entry 1.
        QTest::newRow("campo que no existe") << Cambia(b, "<Zona>", "<Provincia>04</Provincia><Zona>", 1)
                                             << "la entrada 1 de <Vacantes> tiene un elemento <Provincia>";
        // Only the second entry holds "<Orden>2</Orden>", so the repeated field is reported in
        // entry 2.
        QTest::newRow("campo repetido") << Cambia(b, "<Orden>2</Orden>", "<Orden>2</Orden><Orden>7</Orden>")
                                        << "la entrada 2 de <Vacantes> tiene dos veces <Orden>";
        // Markup inside a value is damage, not text to be flattened.
        QTest::newRow("elemento dentro de un valor")
            << Cambia(b, "<Curso>Urgencias</Curso>", "<Curso>Urgencias <b>y</b> Emergencias</Curso>")
            << "<Curso> de la entrada 1 de <Cursos> tiene un elemento <b>";
        QTest::newRow("atributo en una entrada") << Cambia(b, "<Doc>", "<Doc Id=\"1\">")
                                                 << "la entrada 1 de <Documentos> tiene el atributo Id";
        // Attributes are refused at every level: on an entry, on a list, on a value, and on the
        // root except Guardado.
        QTest::newRow("atributo en una lista") << Cambia(b, "<Resultas>", "<Resultas Orden=\"2\">")
                                               << "la lista <Resultas> tiene el atributo Orden";
        QTest::newRow("atributo en un valor") << Cambia(b, "<Horas>", "<Horas Unidad=\"h\">")
                                              << "<Horas> de la entrada 1 de <Documentos> tiene el atributo Unidad";
        QTest::newRow("otro atributo en la raíz") << Cambia(b, "<Plazas ", "<Plazas Version=\"2\" ")
                                                  << "<Plazas> tiene el atributo Version";
        // A commented-out post is damage even though a lenient reader would skip it.
        QTest::newRow("comentario entre plazas")
            << Cambia(b, "</Vacantes>", "<!--<Plaza><CodConvocatoria>04003</CodConvocatoria></Plaza>--></Vacantes>")
            << "la lista <Vacantes> tiene un comentario";
        // A comment after the root is reported as belonging to the file as a whole.
        QTest::newRow("comentario fuera de la raíz") << b + "<!-- fin -->" << "el fichero tiene un comentario";
        // A processing instruction is reported by its target name.
        QTest::newRow("instrucción") << Cambia(b, "<Cursos>", "<Cursos><?marbel saltar?>")
                                     << "la lista <Cursos> tiene la instrucción <?marbel?>";
        // A DOCTYPE declaration is refused.
        QTest::newRow("tipo de documento") << Cambia(b, "<Plazas ", "<!DOCTYPE Plazas><Plazas ")
                                           << "el fichero tiene una declaración <!DOCTYPE>";
        // Stray text is quoted in the reason, both between entries and inside an entry.
        QTest::newRow("texto suelto en una lista") << Cambia(b, "</Resultas>", "04777</Resultas>")
                                                   << "la lista <Resultas> tiene el texto «04777»";
        QTest::newRow("texto suelto en una entrada") << Cambia(b, "</Doc>", "suelto</Doc>")
                                                     << "la entrada 1 de <Documentos> tiene el texto «suelto»";
    }
    void loQueElFormatoNoTieneEsDano()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        Escribe(dir.filePath("S.xml"), contenido);
        Listas l;
        // The row already present must be the only course left after the refusal.
        Curso(l.cursos, "Antes", 1, 2000, "", 1);
        const LecturaXML r = l.Lee(dir.path(), l);
        QCOMPARE(int(r.estado), int(LecturaXML::Estado::Danado));
        QVERIFY2(r.motivo.contains(motivo), qPrintable(r.motivo));
        QCOMPARE(r.marca, QString());
        QCOMPARE(l.vacantes->RecordCount(), 0);
        QCOMPARE(l.resultas->RecordCount(), 0);
        QCOMPARE(Filas(l.cursos), QStringList({"Antes|1|2000||1"}));
        QCOMPARE(l.documentos->RecordCount(), 0);
        // Nothing touches the file: it is the user's to keep aside.
        QCOMPARE(Lee(dir.filePath("S.xml")), contenido);
    }

    // What the format allows besides the program's own bytes still reads whole: blanks and line
    // ends between elements, empty elements written short, a missing field, CDATA in a value,
    // the lists in another order.
    void loQueElFormatoAdmiteSeLee_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("primera"); // the first Vacante's name
        const QByteArray b = ListasBuenas();
        QTest::newRow("como lo escribe el programa") << b << "Médico";
        // CRLF and indentation before every post and before "</Vacantes>" are blanks between
        // elements.
        QTest::newRow("sangrado") << Cambia(Cambia(b, "<Plaza>", "\r\n  <Plaza>"), "</Vacantes>", "\r\n</Vacantes>")
                                  << "Médico";
        QTest::newRow("vacíos cortos") << Cambia(b, "<Demarcacion></Demarcacion>", "<Demarcacion/>") << "Médico";
        // With no count, the Zona field is removed from all three posts, and each still reads.
        QTest::newRow("falta un campo") << Cambia(b, "<Zona>Centro</Zona>", "") << "Médico";
        // CDATA in the first name only. Its content reads as "Médico", just like the plain text.
        QTest::newRow("CDATA") << Cambia(b, "<NomConvocatoria>M\xe9" "dico", "<NomConvocatoria><![CDATA[M\xe9" "dico]]>", 1)
                               << "Médico";
        // The Documentos block runs from "<Documentos>" up to "</Plazas>". It is inserted before
        // "<Vacantes>", which pushes the original block right by its own length. The block is
        // therefore removed at `documentos + length`.
        const qsizetype documentos = b.indexOf("<Documentos>"), fin = b.indexOf("</Plazas>");
        QTest::newRow("listas en otro orden")
            << Cambia(b, "<Vacantes>", b.mid(documentos, fin - documentos) + "<Vacantes>").remove(
                   b.indexOf("<Documentos>") + (fin - documentos), fin - documentos)
            << "Médico";
    }
    void loQueElFormatoAdmiteSeLee()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, primera);
        QTemporaryDir dir;
        Escribe(dir.filePath("S.xml"), contenido);
        Listas l;
        const LecturaXML r = l.Lee(dir.path(), l);
        QVERIFY2(r.Leido(), qPrintable(r.motivo));
        // Both Vacantes, the Resulta, the course and the mark must all arrive.
        QCOMPARE(l.vacantes->RecordCount(), 2);
        QCOMPARE(l.vacantes->TextAt(0, l.vacantes->FieldIndex("NomConvocatoria")), primera);
        QCOMPARE(l.resultas->RecordCount(), 1);
        QCOMPARE(l.cursos->RecordCount(), 1);
        QCOMPARE(r.marca, QString("20240312103000-ab"));
    }

    // Bytes that are not in the encoding the declaration names are damage: a file in UTF-8 that
    // says it is ISO-8859-1 read «MÃ©dico», and the next save wrote it back so. Bytes that are
    // what they say read as they are.
    void codificacionDeclaradaYBytes_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<bool>("leido");
        QTest::addColumn<QString>("texto"); // the first Vacante's name, or what the reason says
        const QByteArray latin1 = ListasBuenas();
        // Decoding the Latin-1 bytes and encoding them as UTF-8 turns each accented letter into
        // two bytes, while the declaration still says ISO-8859-1.
        const QByteArray utf8 = QString::fromLatin1(latin1).toUtf8();
        QTest::newRow("UTF-8 que declara ISO-8859-1") << utf8 << false << "se leería «MÃ©dico» donde dice «Médico»";
        QTest::newRow("UTF-8 que declara windows-1252")
            << Cambia(utf8, "iso-8859-1", "windows-1252") << false << "declara la codificación windows-1252";
        QTest::newRow("UTF-8 que declara latin1 entre comillas simples")
            << Cambia(utf8, "encoding=\"iso-8859-1\"", "encoding='LATIN1'") << false << "está escrito en UTF-8";
        QTest::newRow("ISO-8859-1 que lo declara") << latin1 << true << "Médico";
        QTest::newRow("UTF-8 que lo declara") << Cambia(utf8, "iso-8859-1", "UTF-8") << true << "Médico";
        // The bytes after "?>" are used, so the file has no declaration and UTF-8, the XML
        // default, applies.
        QTest::newRow("UTF-8 sin declaración") << utf8.mid(utf8.indexOf("?>") + 2) << true << "Médico";
        // The mark says what the bytes are, whatever the declaration says.
        QTest::newRow("UTF-8 con marca de orden") << "\xEF\xBB\xBF" + utf8 << true << "Médico";
        // Single accented bytes are not valid UTF-8, so a file that declares UTF-8 is refused.
        QTest::newRow("ISO-8859-1 que declara UTF-8") << Cambia(latin1, "iso-8859-1", "utf-8") << false << "UTF-8";
        // With the two accented letters replaced by plain ones, only ASCII is left, and it reads
        // the same whatever the declaration says.
        QTest::newRow("sin acentos, declare lo que declare")
            << Cambia(Cambia(utf8, "\xc3\xa9", "e"), "\xc3\xad", "i") << true << "Medico";
    }
    void codificacionDeclaradaYBytes()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(bool, leido);
        QFETCH(QString, texto);
        QTemporaryDir dir;
        Escribe(dir.filePath("S.xml"), contenido);
        Listas l;
        const LecturaXML r = l.Lee(dir.path(), l);
        QCOMPARE(r.Leido(), leido);
        // On refusal the reason must contain the text and nothing may be appended.
        if (!leido) {
            QCOMPARE(int(r.estado), int(LecturaXML::Estado::Danado));
            QVERIFY2(r.motivo.contains(texto), qPrintable(r.motivo));
            QCOMPARE(l.vacantes->RecordCount(), 0);
            return;
        }
        QCOMPARE(l.vacantes->TextAt(0, l.vacantes->FieldIndex("NomConvocatoria")), texto);
    }

    // A file that asks for absurd work is refused before it is done: more entries in a list than
    // an application has, a value longer than its field, a file larger than any list file. Up to
    // each limit it reads.
    void limitesDeLoQueSeLee_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        // Zero keeps the default per-list entry limit.
        QTest::addColumn<int>("entradas"); // the limit given; 0: the usual ones
        // The sparse file lets a size of several gigabytes be tested without writing it.
        QTest::addColumn<qint64>("disperso"); // > 0: a file of that many zero bytes, never written
        QTest::addColumn<QString>("motivo");  // "" when it reads
        const QByteArray b = ListasBuenas();
        const QByteArray cincuenta(50, 'x');
        QTest::newRow("tantas plazas como el límite") << ConPlazas(3) << 3 << qint64(0) << "";
        // Three entries with a limit of 3 read; four are refused, and the reason gives both the
        // count and the limit.
        QTest::newRow("una plaza más") << ConPlazas(4) << 3 << qint64(0)
                                       << "la lista <Vacantes> tiene 4 entradas, y una solicitud admite como mucho 3 "
                                          "plazas vacantes";
        // The default limit is 10,000 entries. The reason writes the numbers with "." as the
        // thousands separator.
        QTest::newRow("una más de las de siempre")
            << ConPlazas(10001) << 0 << qint64(0) << "tiene 10.001 entradas, y una solicitud admite como mucho 10.000";
        // Three empty courses plus the one already in the file make four, one over the limit of 3.
        QTest::newRow("cursos de más")
            << Cambia(b, "<Cursos>", "<Cursos>" + QByteArray("<CursoRealizado/>").repeated(3)) << 3 << qint64(0)
            << "la lista <Cursos> tiene 4 entradas";
        // Fifty characters are exactly the NomConvocatoria limit; one more is refused with both
        // lengths named.
        QTest::newRow("nombre tan largo como su campo")
            << Cambia(b, "M\xe9" "dico", cincuenta) << 0 << qint64(0) << "";
        QTest::newRow("nombre más largo que su campo")
            << Cambia(b, "M\xe9" "dico", cincuenta + "y") << 0 << qint64(0)
            << "<NomConvocatoria> de la entrada 1 de <Vacantes> tiene 51 caracteres, y ese campo admite como mucho 50";
        QTest::newRow("código más largo que su campo")
            << Cambia(b, "04002", "040021") << 0 << qint64(0)
            << "<CodConvocatoria> de la entrada 2 de <Vacantes> tiene 6 caracteres";
        QTest::newRow("horas más largas que su campo")
            << Cambia(b, "<Horas>10</Horas>", "<Horas>1234567</Horas>") << 0 << qint64(0)
            << "<Horas> de la entrada 1 de <Documentos> tiene 7 caracteres, y ese campo admite como mucho 6";
        // Fifty references to one character each count as 50 characters, not as their bytes.
        // Length is measured after the references are resolved.
        QTest::newRow("un carácter fuera de Latin-1 cuenta como uno")
            << Cambia(b, "M\xe9" "dico", QByteArray("&#8364;").repeated(50)) << 0 << qint64(0) << "";
        // The smallest 64-bit number is 20 characters and fits; a 21-digit number is refused for
        // its length before it is read as a number.
        QTest::newRow("número de 20 caracteres")
            << Cambia(b, "<IdCurso>1</IdCurso>", "<IdCurso>-9223372036854775808</IdCurso>") << 0 << qint64(0) << "";
        QTest::newRow("número de 21")
            << Cambia(b, "<IdCurso>1</IdCurso>", "<IdCurso>100000000000000000000</IdCurso>") << 0 << qint64(0)
            << "<IdCurso> de la entrada 1 de <Cursos> tiene 21 caracteres, y ese campo admite como mucho 20";
        // A single 50 MiB value makes the file exceed 32 MB. The reason gives both sizes with a
        // decimal comma.
        QTest::newRow("un valor de 50 MB")
            << Cambia(b, "M\xe9" "dico", QByteArray(50 * 1024 * 1024, 'x'), 1) << 0 << qint64(0)
            << "ocupa 50,0 MB y como mucho se admiten 32,0 MB";
        // 8 << 30 bytes is 8 GiB. The size is refused before any reading starts.
        QTest::newRow("un fichero de 8 GB") << QByteArray() << 0 << (qint64(8) << 30)
                                            << "ocupa 8,0 GB y como mucho se admiten 32,0 MB";
    }
    void limitesDeLoQueSeLee()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(int, entradas);
        QFETCH(qint64, disperso);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        if (disperso > 0)
            QVERIFY(pruebas::CreaFicheroDisperso(dir.filePath("S.xml"), disperso));
        else
            Escribe(dir.filePath("S.xml"), contenido);
        // A default LimitesListas object, with only the per-list entry limit overridden when a row
        // asks for it.
        LimitesListas limites;
        if (entradas > 0) limites.entradas = entradas;
        Listas l;
        // Called directly, rather than through Listas::Lee, so the limits can be passed.
        const LecturaXML r = LeeXMLSolicitud(dir.path() + '/', "S.xml", l.resultas, l.vacantes, l.cursos,
                                             l.documentos, limites);
        if (motivo.isEmpty()) {
            QVERIFY2(r.Leido(), qPrintable(r.motivo));
            QVERIFY(l.vacantes->RecordCount() > 0);
            return;
        }
        QCOMPARE(int(r.estado), int(LecturaXML::Estado::Danado));
        QVERIFY2(r.motivo.contains(motivo), qPrintable(r.motivo));
        // A refusal on a limit must leave all four tables empty.
        for (const RecordsetPtr& t : {l.vacantes, l.resultas, l.cursos, l.documentos})
            QCOMPARE(t->RecordCount(), 0);
    }

    // What a save would write beyond those limits is not written: the next reload would refuse it
    // and the application would open without its lists. The earlier file stays; up to the limits
    // what is written reads back the same.
    void escrituraDentroDeLosLimites_data()
    {
        QTest::addColumn<int>("plazas");
        QTest::addColumn<QString>("nombre"); // of every post
        QTest::addColumn<qint64>("bytes");   // the limit of the file; 0: the usual one
        QTest::addColumn<QString>("error");  // "" when it is written
        // Fifty ñ fit the name field. The letter ñ is in ISO-8859-1, so each one is a single byte.
        QTest::newRow("en el límite") << 3 << QString(50, u'ñ') << qint64(0) << "";
        QTest::newRow("una plaza más") << 4 << QStringLiteral("Médico") << qint64(0)
                                       << "La solicitud tiene 4 plazas vacantes, y como mucho se pueden guardar 3.";
        // Fifty-one ñ exceed the field. The error starts with the list and the text quoted.
        QTest::newRow("un nombre más largo que su campo")
            << 1 << QString(51, u'ñ') << qint64(0)
            << "En plazas vacantes, el texto «ññññ" ;
        // Three posts cannot fit in 200 bytes, so the write is refused on the file's size.
        QTest::newRow("un fichero más grande") << 3 << QStringLiteral("Médico") << qint64(200)
                                               << "Su fichero de listas ocuparía";
    }
    void escrituraDentroDeLosLimites()
    {
        QFETCH(int, plazas);
        QFETCH(QString, nombre);
        QFETCH(qint64, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QByteArray anterior = ListasBuenas();
        Escribe(dir.filePath("S.xml"), anterior);
        LimitesListas limites;
        // Both the write and the read back use a limit of 3 entries, so what is written must also
        // read.
        limites.entradas = 3;
        if (bytes > 0) limites.bytes = bytes;
        Listas l;
        for (int i = 1; i <= plazas; ++i)
            Plaza(l.vacantes, i, i, QStringLiteral("0400%1").arg(i), nombre);
        const EscrituraXML r = EscribeXMLSolicitud("S.xml", dir.path() + '/', l.vacantes, l.resultas, l.cursos,
                                                   l.documentos, dir.filePath("traza.txt"), {}, 0666, limites);
        if (!error.isEmpty()) {
            QCOMPARE(r.estado, EscrituraXML::Estado::NoEscrito);
            QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
            // After a refusal the earlier file is untouched and no trace file exists.
            QCOMPARE(Lee(dir.filePath("S.xml")), anterior);
            QVERIFY(!QFile::exists(dir.filePath("traza.txt")));
            return;
        }
        QCOMPARE(r.estado, EscrituraXML::Estado::Escrito);
        Listas leidas;
        // Read back under the same limits: what was written within them must read whole.
        const LecturaXML lectura = LeeXMLSolicitud(dir.path() + '/', "S.xml", leidas.resultas, leidas.vacantes,
                                                   leidas.cursos, leidas.documentos, limites);
        QVERIFY2(lectura.Leido(), qPrintable(lectura.motivo));
        QCOMPARE(Filas(leidas.vacantes), Filas(l.vacantes));
    }

    // A text that still would not parse (a control character typed into a field) goes to the
    // trace file, one line; the earlier list file stays as it was.
    void textoQueNoSeAnalizaVaALaTraza()
    {
        QTemporaryDir dir;
        // The earlier content is not XML at all; the test only checks that it survives.
        Escribe(dir.filePath("S.xml"), "anterior");
        Listas l;
        // A control character cannot appear in XML, so the composed text fails the check.
        Plaza(l.vacantes, 1, 1, "12345", QStringLiteral("Plaza\x01rara"));
        const EscrituraXML r = l.Escribe(dir.path());
        // The state is FormatoErroneo with a fixed message. The list file keeps its old bytes.
        QCOMPARE(r.estado, EscrituraXML::Estado::FormatoErroneo);
        QCOMPARE(r.error, QStringLiteral("Formato erróneo de XML"));
        QCOMPARE(Lee(dir.filePath("S.xml")), QByteArray("anterior"));
        const QByteArray traza = Lee(dir.filePath("traza.txt"));
        QVERIFY(traza.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas><Vacantes><Plaza>"));
        QVERIFY(traza.endsWith("</Plazas>\r\n"));
        // The trace holds the composed text followed by one CRLF. The text itself has no line
        // breaks.
        QCOMPARE(traza.count('\n'), 1);
    }

    // The check a save makes on the composed bytes, for the files the program writes and for each
    // way of breaking one: what the parser says, except where the parser lets through what other
    // readers of the file refuse (a bare "&", an unknown entity, "<" in an attribute, an attribute
    // twice), which the check refuses too.
    void compruebaBytesComoElAnalizador_data()
    {
        // `valido` is what EsXMLSolicitudValido must say. `comoElAnalizador` marks the rows where
        // the general check EsXMLValido, run on the Latin-1 decoded text, agrees.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<bool>("comoElAnalizador");
        const QByteArray d = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
        QTest::newRow("vacio") << d + "<Plazas><Vacantes></Vacantes></Plazas>" << true << true;
        // References to a quote and a tab inside the attribute are valid.
        QTest::newRow("marca") << d + "<Plazas Guardado=\"1-a&quot;&#9;\"><Cursos/></Plazas>" << true << true;
        // The entity names, a reference to a lone surrogate value, one beyond the basic plane, a
        // raw Latin-1 byte and a tab all pass both checks.
        QTest::newRow("referencias") << d + "<P><C>a &amp; &lt;b> ]]&gt; &#13;&#55357;&#x1F600;\xe9\tz\n</C></P>"
                                     << true << true;
        QTest::newRow("sin declaracion") << QByteArray("<Plazas></Plazas>") << true << true;
        QTest::newRow("blancos fuera") << d + "\r\n<Plazas></Plazas>\n" << true << true;
        QTest::newRow("control") << d + "<P><C>a\x01b</C></P>" << false << true;
        QTest::newRow("control en la marca") << d + "<P G=\"\x1f\"></P>" << false << true;
        QTest::newRow("sin cerrar") << d + "<P><C>a</C>" << false << true;
        QTest::newRow("cierre cruzado") << d + "<P><C>a</P></C>" << false << true;
        QTest::newRow("cierre de otro nombre") << d + "<P><C>a</Cx></P>" << false << true;
        QTest::newRow("cierre de mas") << d + "<P></P></P>" << false << true;
        QTest::newRow("dos raices") << d + "<P></P><Q></Q>" << false << true;
        QTest::newRow("texto fuera") << d + "<P></P>x" << false << true;
        // From here to "atributo repetido" the general parser accepts the bytes but the stricter
        // check refuses them.
        QTest::newRow("ampersand suelto") << d + "<P>a & b</P>" << false << false;
        QTest::newRow("entidad desconocida") << d + "<P>&nbsp;</P>" << false << false;
        QTest::newRow("referencia sin cifras") << d + "<P>&#;</P>" << false << false;
        QTest::newRow("referencia sin fin") << d + "<P>&#12</P>" << false << false;
        QTest::newRow("menor en atributo") << d + "<P G=\"<\"></P>" << false << false;
        QTest::newRow("atributo repetido") << d + "<P G=\"1\" G=\"2\"></P>" << false << false;
        QTest::newRow("atributo sin comillas") << d + "<P G=1></P>" << false << true;
        QTest::newRow("nombre que no empieza") << d + "<1P></1P>" << false << true;
        // A declaration after the root is invalid for both checks.
        QTest::newRow("declaracion tarde") << "<P></P>" + d << false << true;
        QTest::newRow("sin raiz") << d << false << true;
    }
    void compruebaBytesComoElAnalizador()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valido);
        QFETCH(bool, comoElAnalizador);
        QCOMPARE(EsXMLSolicitudValido(bytes), valido);
        // The general check is compared only on the rows where it should agree.
        if (comoElAnalizador) QCOMPARE(EsXMLValido(QString::fromLatin1(bytes)), valido);
    }

    // What each character becomes in the bytes a save composes: "&", "<", "]]>" and a carriage
    // return escaped, characters Latin-1 lacks as references (one outside the basic plane as one
    // reference, a lone surrogate as its own), the mark's quotes and blanks as references too;
    // whatever the buffer held before is gone. The text route gives the same bytes.
    void bytesDeLosCaracteresEscapados()
    {
        Listas l;
        // A lone surrogate as the code must come out as its own numeric reference, "&#55296;".
        Plaza(l.vacantes, 1, 1, QString(QChar(0xD800)),
              QStringLiteral("a & b < c > ]]> \r\n\t€") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("ÿ"));
        // In the mark, the quotes, the tab and the line end become references. In element text the
        // tab and "\n" stay literal while "\r" becomes "&#13;". ">" is escaped only as part of
        // "]]>".
        const QString marca = QStringLiteral("2024-\"a\"\t\n&<]]>Ω");
        // The buffer starts with other bytes, which the compose must replace rather than append
        // to.
        QByteArray bytes("lo que hubiera");
        ComponeBytesXMLSolicitud(l.vacantes, l.resultas, l.cursos, l.documentos, marca, bytes);
        const QByteArray esperado =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"
                           "<Plazas Guardado=\"2024-&quot;a&quot;&#9;&#10;&amp;&lt;]]&gt;&#937;\">"
                           "<Vacantes><Plaza><CodConvocatoria>&#55296;</CodConvocatoria>"
                           "<NomConvocatoria>a &amp; b &lt; c > ]]&gt; &#13;\n\t&#8364;&#128512;ÿ</NomConvocatoria>"
                           "<Orden>1</Orden>")
                .toLatin1();
        // On failure the message shows the start of the output.
        QVERIFY2(bytes.startsWith(esperado), bytes.left(esperado.size() + 20).constData());
        QVERIFY(bytes.endsWith(
            "</Plaza></Vacantes><Resultas></Resultas><Cursos></Cursos><Documentos></Documentos></Plazas>"));
        QVERIFY(EsXMLSolicitudValido(bytes));
        // Composing as text and converting to bytes must give exactly the same bytes.
        QCOMPARE(BytesXMLSolicitud(ComponeXMLSolicitud(l.vacantes, l.resultas, l.cursos, l.documentos, marca)), bytes);
    }

    // A write that fails half-way leaves the earlier file byte for byte and says why.
    void escrituraFallidaDejaElAnterior()
    {
        QTemporaryDir dir;
        const QByteArray anterior("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Plazas/>");
        Escribe(dir.filePath("S.xml"), anterior);
        Listas l;
        // Two hundred posts make the output well over 4096 bytes, so the write fails partway.
        for (int i = 1; i <= 200; ++i)
            Plaza(l.vacantes, i, i, QStringLiteral("%1").arg(10000 + i), QStringLiteral("Plaza %1").arg(i));
        EscrituraXML r;
        {
            // Scoped in a block so the size limit ends before the checks read the folder.
            pruebas::LimiteTamano limite(4096);
            r = l.Escribe(dir.path());
        }
        QCOMPARE(r.estado, EscrituraXML::Estado::NoEscrito);
        // The error names the full path of the list file.
        QVERIFY2(r.error.contains(dir.filePath("S.xml")), qPrintable(r.error));
        QCOMPARE(Lee(dir.filePath("S.xml")), anterior);
        // After the failure only S.xml remains in the folder, hidden files included.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"S.xml"}));
    }
};

MARBEL_TEST_MAIN(TestXMLSolicitud)
#include "TestXMLSolicitud.moc"
