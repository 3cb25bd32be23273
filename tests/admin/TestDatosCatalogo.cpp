// The sample program folder that the build delivers, read the way the program reads it, and the
// catalog tool that writes it (marbel-admin catalogo cifrar, descifrar, generar).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

#include "CargaCatalogo.h"
#include "Fallo.h"
#include "FicheroCifrado.h"
#include "FicherosPrueba.h"
#include "PaginasCodigo.h"
#include "ServicioMensajes.h"
#include "TestMain.h"
#include "XmlDocumento.h"

using namespace marbel;

namespace {

// Root of the sample program folder, fixed by the build through MARBEL_PROGRAM_DIR; the read tests
// join "/ficheros/", "/conf.xml" or "/usuarios.xml" to it.
const QString kCarpeta = QStringLiteral(MARBEL_PROGRAM_DIR);

// A catalog file, unscrambled: its plain lines, or the reason it cannot be read as one.
struct CatalogoPlano
{
    // Decoded lines in file order; when error is set it holds only the lines decoded before the
    // failing one.
    QStringList lineas;
    // Empty exactly when every line was read and decoded; otherwise it holds the path, and the
    // 1-based line number when one line is to blame.
    QString error;
};

// Reads the whole file, demands CR LF endings, splits on LF and unscrambles each line from
// Windows-1252 with kDesplazamientoCatalogo. It stops at the first fault. An empty file gives no
// lines and no error.
CatalogoPlano LeeCatalogo(const QString& ruta)
{
    CatalogoPlano c;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        c.error = ruta + QStringLiteral(": no se puede abrir");
        return c;
    }
    const QByteArray datos = f.readAll();
    // No early return: setting error here also keeps the loop below from running, since its
    // condition checks error. For example, "AB\n" fails here and yields no lines.
    if (!datos.isEmpty() && !datos.endsWith("\r\n")) c.error = ruta + QStringLiteral(": no acaba en CR LF");
    QList<QByteArray> lineas = datos.split('\n');
    // Splitting data that ends in LF leaves one empty piece after it. "x\r\ny\r\n" splits into
    // "x\r", "y\r" and "", and only the first two remain. An empty file splits into one empty
    // piece, so nothing is left.
    lineas.removeLast(); // after the last line end
    for (qsizetype n = 0; n < lineas.size() && c.error.isEmpty(); ++n) {
        QByteArray l = lineas[n];
        // Exactly one CR, and it must be last. "a\rb\r" is refused: indexOf gives 1, not 3.
        if (!l.endsWith('\r') || l.indexOf('\r') != l.size() - 1) {
            c.error = QStringLiteral("%1:%2: la línea no acaba en CR LF").arg(ruta).arg(n + 1);
            break;
        }
        l.chop(1);
        // A bare CR LF line is a fault for catalog files, even though the tool keeps such lines
        // when it scrambles plain text.
        if (l.isEmpty()) {
            c.error = QStringLiteral("%1:%2: línea vacía").arg(ruta).arg(n + 1);
            break;
        }
        // A Fallo from decoding becomes the error with its line number. The loop then ends at its
        // next condition check, because error is no longer empty.
        try {
            c.lineas << DescifraLinea(pagina_codigo::DesdeWindows1252(l), kDesplazamientoCatalogo);
        } catch (const Fallo& fallo) {
            c.error = QStringLiteral("%1:%2: %3").arg(ruta).arg(n + 1).arg(fallo.Descripcion());
        }
    }
    return c;
}

// Reads a sample catalog file for the cross-checks. On failure it only warns and returns the lines
// decoded so far, so a damaged file shows up in ficherosSeDescifran while these tests see a
// shorter or empty list.
QStringList Muestra(const QString& fichero)
{
    const CatalogoPlano c = LeeCatalogo(kCarpeta + QStringLiteral("/ficheros/") + fichero);
    if (!c.error.isEmpty()) qWarning("%s", qPrintable(c.error));
    return c.lineas;
}

// The trimmed substring at 1-based `inicio`, at most `largo` characters: how the loaders cut.
QString Col(const QString& linea, int inicio, int largo)
{
    // mid is 0-based, so column 1 is index 0. Past the end it returns less or nothing: Col("41A
    // Sevilla", 5, 60) gives "Sevilla", and Col("AB", 5, 3) gives "".
    return linea.mid(inicio - 1, largo).trimmed();
}

// Maps each line's trimmed key field to its trimmed value field. On a duplicate key, the later
// line replaces the earlier one. Lookups through value() give "" for an absent key, and several
// checks compare against that.
QHash<QString, QString> Indice(const QStringList& lineas, int inicioClave, int largoClave, int inicio,
                               int largo)
{
    QHash<QString, QString> indice;
    for (const QString& l : lineas)
        indice.insert(Col(l, inicioClave, largoClave), Col(l, inicio, largo));
    return indice;
}

// Duplicates collapse in the set, so comparing its size with the line count reveals repeated
// codes.
QSet<QString> Claves(const QStringList& lineas, int inicio, int largo)
{
    QSet<QString> claves;
    for (const QString& l : lineas)
        claves.insert(Col(l, inicio, largo));
    return claves;
}

QString Herramienta()
{
    // Path of the admin tool, fixed by the build through MARBEL_ADMIN.
    return QStringLiteral(MARBEL_ADMIN);
}

// codigo stays -1 when the tool did not finish or did not exit normally. Tests that expect 0 or 1
// therefore fail on a hang or crash.
struct Resultado
{
    int codigo = -1;
    QString salida, errores;
};

// Every call runs the "catalogo" command followed by the given arguments. It waits at most 120000
// ms, two minutes. A failed start also makes waitForFinished return false, so the result keeps
// codigo -1 and empty output. Output and errors are decoded as UTF-8, which suits text but not raw
// scrambled bytes.
Resultado Ejecuta(const QStringList& argumentos)
{
    QProcess p;
    p.start(Herramienta(), QStringList{QStringLiteral("catalogo")} + argumentos);
    Resultado r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.codigo = p.exitCode();
    r.salida = QString::fromUtf8(p.readAllStandardOutput());
    r.errores = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool Escribe(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    // WriteOnly truncates an existing QFile. The result is true only if every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}

QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    // An unreadable file and an empty file both give an empty array, so content comparisons cannot
    // tell them apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The first group of slots reads the delivered sample folder with the same column cuts its loaders
// use. The second group runs the tool on temporary folders. Each xxx_data slot supplies the rows
// for the slot of the same name.
class TestDatosCatalogo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Inclusive bounds on the line count of each sample file. Equal bounds, as for F0005, require
    // an exact count.
    void ficherosSeDescifran_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<int>("minimo");
        QTest::addColumn<int>("maximo");
        QTest::newRow("F0001 provincias") << QStringLiteral("F0001.enc") << 50 << 52;
        QTest::newRow("F0002 provincias del concurso") << QStringLiteral("F0002.enc") << 5 << 12;
        QTest::newRow("F0003 localidades") << QStringLiteral("F0003.enc") << 200 << 400;
        QTest::newRow("F0004 cuerpos") << QStringLiteral("F0004.enc") << 15 << 30;
        QTest::newRow("F0005 grupos") << QStringLiteral("F0005.enc") << 5 << 5;
        QTest::newRow("F0006 instituciones") << QStringLiteral("F0006.enc") << 20 << 200;
        QTest::newRow("F0007 plazas por grupo") << QStringLiteral("F0007.enc") << 2000 << 10000;
        QTest::newRow("F0008 plazas por cuerpo") << QStringLiteral("F0008.enc") << 3000 << 20000;
        QTest::newRow("F0009 vacantes") << QStringLiteral("F0009.enc") << 1000 << 5000;
        QTest::newRow("F0010 resultas") << QStringLiteral("F0010.enc") << 500 << 5000;
        QTest::newRow("F0011 oferta de vacantes") << QStringLiteral("F0011.enc") << 500 << 5000;
        QTest::newRow("F0012 oferta de resultas") << QStringLiteral("F0012.enc") << 300 << 5000;
        QTest::newRow("F0013 zonas") << QStringLiteral("F0013.enc") << 50 << 300;
        QTest::newRow("F0014 áreas") << QStringLiteral("F0014.enc") << 10 << 100;
        QTest::newRow("F0015 situaciones") << QStringLiteral("F0015.enc") << 3 << 20;
        QTest::newRow("F0016 centros") << QStringLiteral("F0016.enc") << 100 << 2000;
    }
    // Each sample file must decode without any fault, and its line count must lie within the row's
    // bounds.
    void ficherosSeDescifran()
    {
        QFETCH(QString, fichero);
        QFETCH(int, minimo);
        QFETCH(int, maximo);
        const CatalogoPlano c = LeeCatalogo(kCarpeta + QStringLiteral("/ficheros/") + fichero);
        QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
        QVERIFY2(c.lineas.size() >= minimo && c.lineas.size() <= maximo,
                 qPrintable(QStringLiteral("%1 líneas").arg(c.lineas.size())));
    }

    // F0002 province codes must all be in F0001. Each F0003 locality must belong to one of those
    // provinces, have a 3-character code that starts with its province, have a name in columns
    // 6-65, and be unique.
    void provinciasYLocalidades()
    {
        const QStringList provincias = Muestra(QStringLiteral("F0002.enc"));
        const QSet<QString> codProvincias = Claves(provincias, 1, 2);
        // QSet::contains with another set is a subset test.
        QVERIFY(Claves(Muestra(QStringLiteral("F0001.enc")), 1, 2).contains(codProvincias));
        QSet<QString> codigos;
        for (const QString& l : Muestra(QStringLiteral("F0003.enc"))) {
            const QString prov = Col(l, 1, 2), cod = Col(l, 3, 3);
            QVERIFY2(codProvincias.contains(prov), qPrintable(l));
            // The locality code starts with its province, as column 163 of the calls reads it.
            QVERIFY2(cod.size() == 3 && cod.startsWith(prov), qPrintable(l));
            QVERIFY2(!Col(l, 6, 60).isEmpty(), qPrintable(l));
            codigos.insert(cod);
        }
        // The codes go into a set, so equal sizes mean no locality code is repeated.
        QCOMPARE(codigos.size(), Muestra(QStringLiteral("F0003.enc")).size());
    }

    // The group of a body is the first character of its code. F0005 must hold exactly A to E,
    // there must be at least one body in "X", and each group must have a body.
    void cuerposYGrupos()
    {
        const QSet<QString> grupos = Claves(Muestra(QStringLiteral("F0005.enc")), 1, 1);
        QCOMPARE(grupos, (QSet<QString>{"A", "B", "C", "D", "E"}));
        QSet<QString> codigos, gruposConCuerpos;
        int deX = 0;
        for (const QString& l : Muestra(QStringLiteral("F0004.enc"))) {
            const QString cod = Col(l, 1, 6), grupo = Col(l, 1, 1);
            QVERIFY2(!Col(l, 7, 100).isEmpty(), qPrintable(l));
            // Checked before inserting, so a repeated body code fails on its second line.
            QVERIFY2(!codigos.contains(cod), qPrintable(l));
            codigos.insert(cod);
            if (grupo == QLatin1String("X"))
                ++deX;
            else
                QVERIFY2(grupos.contains(grupo), qPrintable(l));
            gruposConCuerpos.insert(grupo);
        }
        QVERIFY(deX >= 1);
        QVERIFY(gruposConCuerpos.contains(grupos));
    }

    void convocatorias_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::newRow("vacantes") << QStringLiteral("F0009.enc");
        QTest::newRow("resultas") << QStringLiteral("F0010.enc");
    }
    void convocatorias()
    {
        QFETCH(QString, fichero);
        const QStringList consejerias = Muestra(QStringLiteral("F0006.enc"));
        // Institution code in columns 1-3 maps to its name in columns 4-52.
        const auto nombreConsejeria = Indice(consejerias, 1, 3, 4, 49);
        // Institution code maps to its province in columns 61-62.
        const auto provinciaConsejeria = Indice(consejerias, 1, 3, 61, 2);
        // Locality code in columns 3-5 maps to its province in columns 1-2.
        const auto provinciaLocalidad = Indice(Muestra(QStringLiteral("F0003.enc")), 3, 3, 1, 2);
        // Area code in columns 1-2 maps to its province in columns 3-4.
        const auto provinciaArea = Indice(Muestra(QStringLiteral("F0014.enc")), 1, 2, 3, 2);
        // Zone code in columns 3-4 maps to its area in columns 1-2.
        const auto areaZona = Indice(Muestra(QStringLiteral("F0013.enc")), 3, 2, 1, 2);
        QSet<QString> codigos;
        const QStringList lineas = Muestra(fichero);
        QVERIFY(!lineas.isEmpty());
        for (const QString& l : lineas) {
            const QString cod = Col(l, 1, 7);
            // The trimmed key must have exactly 5 characters, be a positive number and be unique.
            // "00000" and "12A45" both give toInt 0 and are refused.
            QVERIFY2(cod.size() == 5 && cod.toInt() > 0 && !codigos.contains(cod), qPrintable(l));
            codigos.insert(cod);
            QVERIFY2(!Col(l, 8, 50).isEmpty() && !Col(l, 108, 53).isEmpty(), qPrintable(l));
            // Columns 161-170 as the loader reads them: 163 belongs to both codes.
            const QString consejeria = Col(l, 161, 3), localidad = Col(l, 163, 7), provincia = Col(l, 163, 2);
            QVERIFY2(nombreConsejeria.contains(consejeria), qPrintable(l));
            // Both values are trimmed, so the 50-column copy in the call matches the 49-column
            // name of the institution.
            QCOMPARE(Col(l, 58, 50), nombreConsejeria.value(consejeria));
            // A locality missing from F0003 gives "", which cannot equal the two-character
            // province cut from the same columns.
            QVERIFY2(provinciaLocalidad.value(localidad) == provincia, qPrintable(l));
            QVERIFY2(provinciaConsejeria.value(consejeria) == provincia, qPrintable(l));
            const QString area = Col(l, 171, 8), zona = Col(l, 179, 8);
            QVERIFY2(provinciaArea.value(area) == provincia, qPrintable(l));
            // The zone must exist and point back to the area of the same line, and that area must
            // lie in the line's province.
            QVERIFY2(areaZona.contains(zona) && areaZona.value(zona) == area, qPrintable(l));
            QVERIFY2(!Col(l, 187, 2).isEmpty(), qPrintable(l));
        }
    }

    // Zone names are stored in code page 850. Each name, once converted, may hold only letters,
    // spaces, hyphens and dots. At least 20 names must be changed by the conversion, and two known
    // names must appear. The zone's area, its institution (columns 57-59) and the uniqueness of
    // its code (columns 3-4) are checked as well.
    void zonasEnPagina850()
    {
        const auto instituciones = Claves(Muestra(QStringLiteral("F0006.enc")), 1, 3);
        const auto areas = Claves(Muestra(QStringLiteral("F0014.enc")), 1, 2);
        QStringList convertidas;
        int conAcentos = 0;
        QSet<QString> codigos;
        for (const QString& l : Muestra(QStringLiteral("F0013.enc"))) {
            QVERIFY2(areas.contains(Col(l, 1, 2)), qPrintable(l));
            QVERIFY2(instituciones.contains(Col(l, 57, 3)), qPrintable(l));
            QVERIFY2(!codigos.contains(Col(l, 3, 2)), qPrintable(l));
            codigos.insert(Col(l, 3, 2));
            const QString cruda = Col(l, 5, 50);  // as rsZonas keeps it
            const QString zona = OemAAnsi(cruda); // as rsZonas2 shows it
            for (const QChar c : zona)
                QVERIFY2(c.isLetter() || c == u' ' || c == u'-' || c == u'.', qPrintable(zona));
            // Counts the names that OemAAnsi alters; a name made only of characters the conversion
            // keeps does not count.
            if (zona != cruda) ++conAcentos;
            convertidas << zona;
        }
        QVERIFY(convertidas.contains(QStringLiteral("Écija")));
        QVERIFY(convertidas.contains(QStringLiteral("Málaga - Ciudad Jardín")));
        QVERIFY(conAcentos >= 20);
    }

    // Links in F0008 tie a post key (columns 1-7) to a body (columns 6-11); the two fields share
    // columns 6 and 7.
    void plazasDeCadaCuerpo()
    {
        const auto cuerpos = Indice(Muestra(QStringLiteral("F0004.enc")), 1, 6, 1, 1);
        const auto vacantes = Claves(Muestra(QStringLiteral("F0009.enc")), 1, 7);
        const auto resultas = Claves(Muestra(QStringLiteral("F0010.enc")), 1, 7);
        const auto ofertaVacantes = Claves(Muestra(QStringLiteral("F0011.enc")), 1, 5);
        const auto ofertaResultas = Claves(Muestra(QStringLiteral("F0012.enc")), 1, 5);
        const QStringList enlaces = Muestra(QStringLiteral("F0008.enc"));
        QHash<QString, QStringList> clavesDe;
        QSet<QString> plazas;
        int encontradas = 0;
        for (const QString& l : enlaces) {
            const QString clave = Col(l, 1, 7), cuerpo = Col(l, 6, 6);
            // Every link must name a body that exists in F0004.
            QVERIFY2(cuerpos.contains(cuerpo), qPrintable(l));
            clavesDe[cuerpo] << clave;
            plazas.insert(clave);
            if (vacantes.contains(clave) || resultas.contains(clave)) ++encontradas;
        }
        // Integer arithmetic: with 4000 links, at least 3800 must find their post among the calls.
        QVERIFY2(encontradas >= enlaces.size() * 95 / 100, qPrintable(QString::number(encontradas)));
        // Average number of links per distinct post key; 6000 links over 3000 keys gives 2.0.
        const double porPlaza = double(enlaces.size()) / plazas.size();
        QVERIFY2(porPlaza > 1.5 && porPlaza < 2.5, qPrintable(QString::number(porPlaza)));

        // The four lists of each body: from the calls and from the offers, Vacantes and Resultas.
        // The key is compared whole with each source's code, as the post lists are built.
        int completos = 0, evaluados = 0;
        for (auto it = cuerpos.cbegin(); it != cuerpos.cend(); ++it) {
            // Bodies of group "X" are neither evaluated nor counted.
            if (it.value() == QLatin1String("X")) continue;
            ++evaluados;
            // A body without links gets an empty list from value(), so every alguna call is false
            // for it and it counts as incomplete.
            const QStringList& claves = clavesDe.value(it.key());
            const auto alguna = [&claves](const QSet<QString>& fuente) {
                return std::any_of(claves.begin(), claves.end(),
                                   [&fuente](const QString& c) { return fuente.contains(c); });
            };
            if (alguna(vacantes) && alguna(resultas) && alguna(ofertaVacantes) && alguna(ofertaResultas))
                ++completos;
        }
        // With 20 bodies evaluated, 20 * 8 / 10 means at least 16 must have posts in all four
        // sources.
        QVERIFY2(completos >= evaluados * 8 / 10,
                 qPrintable(QStringLiteral("%1 de %2 cuerpos").arg(completos).arg(evaluados)));
    }

    // The printed application cites the competition's legal order only for the bodies "A5", "B6"
    // and "B4": the sample has each of them, in its group, with posts to choose on both pages.
    void cuerposConOrdenDeLaConvocatoria_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("grupo");
        QTest::newRow("A5") << QStringLiteral("A5") << QStringLiteral("A");
        QTest::newRow("B6") << QStringLiteral("B6") << QStringLiteral("B");
        QTest::newRow("B4") << QStringLiteral("B4") << QStringLiteral("B");
    }
    void cuerposConOrdenDeLaConvocatoria()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, grupo);
        // Loaded as the program loads it: the bodies at start-up, then the loading sequence.
        ServicioMensajesGuion mensajes;
        ProgresoCarga progreso;
        Catalogo c;
        const QString ficheros = kCarpeta + QStringLiteral("/ficheros/");
        // Each load must report Terminada. The message service must collect no text at all, so any
        // message shown while loading fails the test.
        QVERIFY(CargaCuerposInicio(ficheros, c, mensajes).Terminada());
        QVERIFY(CargaCatalogo(kCarpeta, ficheros, c, mensajes, progreso).Terminada());
        QCOMPARE(mensajes.Textos(), QStringList());

        const RecordsetPtr& cuerpos = c.rsCuerpos;
        const int campoCodigo = cuerpos->FieldIndex(QStringLiteral("CodCuerpo"));
        const int campoGrupo = cuerpos->FieldIndex(QStringLiteral("Grupo"));
        const int campoDescripcion = cuerpos->FieldIndex(QStringLiteral("DescCuerpo"));
        // A linear scan in which the last matching row wins; fila stays -1 when the code is
        // absent.
        int fila = -1;
        for (int i = 0; i < cuerpos->RecordCount(); ++i)
            if (cuerpos->TextAt(i, campoCodigo) == codigo) fila = i;
        QVERIFY2(fila >= 0, qPrintable(codigo));
        QCOMPARE(cuerpos->TextAt(fila, campoGrupo), grupo);
        QVERIFY(!cuerpos->TextAt(fila, campoDescripcion).isEmpty());

        // Both entries of the body, from the calls (what the form offers) and from the offers.
        int entradas = 0;
        // Exactly two entries must carry the body's code. Each needs non-null Vacantes and
        // Resultas record sets with at least one record, and a failure names which origin it came
        // from.
        for (const PlazasCuerpo& e : c.aPlazasCuerpo) {
            if (e.Codigo != codigo) continue;
            ++entradas;
            const char* origen = e.DeConvocatorias ? "convocatorias" : "ofertas";
            QVERIFY2(e.rsVacantes && e.rsVacantes->RecordCount() > 0, origen);
            QVERIFY2(e.rsResultas && e.rsResultas->RecordCount() > 0, origen);
        }
        QCOMPARE(entradas, 2);
    }

    // Offers (keys in columns 1-5) must all exist among the calls, and more than half the posts
    // must be offered. Each group of F0005 must have at least one offered post in F0007, where the
    // group sits in column 6.
    void ofertasYGrupos()
    {
        const auto vacantes = Claves(Muestra(QStringLiteral("F0009.enc")), 1, 7);
        const auto resultas = Claves(Muestra(QStringLiteral("F0010.enc")), 1, 7);
        const auto ofertaVacantes = Claves(Muestra(QStringLiteral("F0011.enc")), 1, 5);
        const auto ofertaResultas = Claves(Muestra(QStringLiteral("F0012.enc")), 1, 5);
        // Each offer finds its details in its call table, and most posts are offered.
        QVERIFY(vacantes.contains(ofertaVacantes));
        QVERIFY(resultas.contains(ofertaResultas));
        // With 1000 posts in the call, at least 501 must be offered.
        QVERIFY(ofertaVacantes.size() * 2 > vacantes.size());
        QVERIFY(ofertaResultas.size() * 2 > resultas.size());
        QHash<QString, int> porGrupo;
        for (const QString& l : Muestra(QStringLiteral("F0007.enc"))) {
            const QString clave = Col(l, 1, 5);
            if (ofertaVacantes.contains(clave) || ofertaResultas.contains(clave)) ++porGrupo[Col(l, 6, 1)];
        }
        for (const QString& g : Claves(Muestra(QStringLiteral("F0005.enc")), 1, 1))
            QVERIFY2(porGrupo.value(g) > 0, qPrintable(g));
    }

    // Each centre must start with the first two characters of some institution code and name a
    // known locality in columns 3-9.
    void centrosDeInstituciones()
    {
        const auto localidades = Claves(Muestra(QStringLiteral("F0003.enc")), 3, 3);
        QSet<QString> prefijos;
        for (const QString& c : Claves(Muestra(QStringLiteral("F0006.enc")), 1, 3))
            prefijos.insert(c.left(2));
        for (const QString& l : Muestra(QStringLiteral("F0016.enc"))) {
            QVERIFY2(prefijos.contains(Col(l, 1, 2)), qPrintable(l));
            QVERIFY2(localidades.contains(Col(l, 3, 7)), qPrintable(l));
        }
    }

    void situaciones()
    {
        // Situation code (columns 1-2) maps to its text (columns 4-63). The next index maps the
        // same code to the flag in column 3.
        const auto situacion = Indice(Muestra(QStringLiteral("F0015.enc")), 1, 2, 4, 60);
        const auto esOtras = Indice(Muestra(QStringLiteral("F0015.enc")), 1, 2, 3, 1);
        // A reloaded application without a known situation falls back on "08", "Otra".
        QCOMPARE(situacion.value(QStringLiteral("08")), QStringLiteral("Otra"));
        // The fallback situation must also carry the flag "1" in column 3.
        QCOMPARE(esOtras.value(QStringLiteral("08")), QStringLiteral("1"));
    }

    // conf.xml must load, have a non-empty name, show 30 posts per page, contain a Gaceta text and
    // have exactly five tabs. Each tab must be visible and named and titled as in paginas, in that
    // order.
    void configuracion()
    {
        XmlDocumento conf;
        QVERIFY2(conf.Carga(kCarpeta + QStringLiteral("/conf.xml")), qPrintable(conf.Error()));
        QVERIFY(!conf.SeleccionaNodo(QStringLiteral("//Configuracion/@Nombre")).Texto().isEmpty());
        QCOMPARE(conf.SeleccionaNodo(QStringLiteral("//Configuracion/@numPlazasPorPag")).Texto(),
                 QStringLiteral("30"));
        QVERIFY(!conf.SeleccionaNodo(QStringLiteral("//Configuracion/Gaceta/Texto")).EsNulo());
        QCOMPARE(conf.SeleccionaNodos(QStringLiteral("//Tab")).size(), size_t(5));
        const QStringList paginas = {"Datos Personales", "Cursos", "Plazas Vacantes", "Plazas Resultas",
                                     "Cursos Realizados"};
        for (int i = 0; i < 5; ++i) {
            // The loop passes indexes 0 to 4 and pairs index i with paginas[i]. The test therefore
            // fixes both the tab order and how SeleccionaNodo numbers the Tab elements.
            const QString tab = QStringLiteral("//Tab[%1]/").arg(i);
            QCOMPARE(conf.SeleccionaNodo(tab + "NombreTab").Texto(), paginas[i]);
            QCOMPARE(conf.SeleccionaNodo(tab + "Visibilidad").Texto(), QStringLiteral("S"));
            QCOMPARE(conf.SeleccionaNodo(tab + "TituloTab").Texto(), paginas[i]);
            QVERIFY(!conf.SeleccionaNodo(tab + "TituloSobreGrid").Texto().isEmpty());
        }
    }

    void resto()
    {
        XmlDocumento usuarios;
        QVERIFY2(usuarios.Carga(kCarpeta + QStringLiteral("/usuarios.xml")), qPrintable(usuarios.Error()));
        QCOMPARE(usuarios.Raiz().Nombre(), QStringLiteral("Usuarios"));
        QVERIFY(QFileInfo(kCarpeta + QStringLiteral("/ficheros/temp")).isDir());
        // The loading form reads this text as Windows-1252: no UTF-8 sequences, CR LF.
        const QByteArray texto = Lee(kCarpeta + QStringLiteral("/ficheros/FicheroTexto.txt"));
        QVERIFY(texto.contains("\xe1") || texto.contains("\xf3")); // á, ó
        // In UTF-8, á and ó are written with the lead byte 0xC3, so its absence rules out UTF-8
        // text.
        QVERIFY(!texto.contains("\xc3"));
        // Equal counts mean every LF is preceded by CR; a single bare LF would make the first
        // count larger.
        QCOMPARE(texto.count("\n"), texto.count("\r\n"));
        QVERIFY(texto.endsWith("\r\n"));
    }

    // ---- The tool ---------------------------------------------------------------------------

    void cifrarYDescifrar()
    {
        QTemporaryDir dir;
        QVERIFY(QFileInfo::exists(Herramienta()));
        // Four lines, including an empty one and one of spaces only, with characters from both
        // pages: ñ and € from Windows-1252, and ó inside the code page 850 columns.
        const QString plano = QStringLiteral("Ávila  ñ€\n\n   \nÉcija - Córdoba\n");
        QVERIFY(Escribe(dir.filePath("plano.txt"), plano.toUtf8()));
        // "10:20" is start and length: columns 10 to 29 are written in code page 850.
        Resultado r =
            Ejecuta({"cifrar", "--cp850", "10:20", dir.filePath("plano.txt"), dir.filePath("x.enc")});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        const QByteArray cifrado = Lee(dir.filePath("x.enc"));
        // Empty lines stay; each byte is the plain Windows-1252 byte minus the offset, except in
        // columns 10-29, which hold code page 850 bytes ("É" is 0x90 there).
        const QList<QByteArray> lineas = cifrado.split('\n');
        // Four lines, each ending in CR LF, split into five pieces; the last one is empty.
        QCOMPARE(lineas.size(), 5);
        // The empty plain line is kept as a bare CR LF.
        QCOMPARE(lineas[1], QByteArray("\r"));
        QCOMPARE(quint8(lineas[0][0]) + kDesplazamientoCatalogo, 0xC1); // Á
        QCOMPARE(quint8(lineas[0][8]) + kDesplazamientoCatalogo, 0x80); // € (column 9)
        QCOMPARE(quint8(lineas[3][0]) + kDesplazamientoCatalogo, 0xC9); // É (column 1)
        QCOMPARE(quint8(lineas[3][9]) + kDesplazamientoCatalogo, 0xA2); // ó (column 10, code page 850)
        // "-" sends the decoded text to standard output. It must equal the source exactly,
        // spaces-only line and LF endings included, so descifrar writes UTF-8 with LF endings
        // there.
        r = Ejecuta({"descifrar", "--cp850", "10:20", dir.filePath("x.enc"), "-"});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        QCOMPARE(r.salida, plano);
    }

    // Neither order reads a file larger than a catalog file may be: an 8 GB file is refused
    // before it is read (it took the memory, and ended the tool), with its size and the limit.
    void ficheroEnormeNoSeLee_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::newRow("descifrar") << "descifrar";
        QTest::newRow("cifrar") << "cifrar";
    }
    // The same oversized input is given to each order without --cp850. The tool must exit with 1,
    // report the path with the size and the limit, and create no output file.
    void ficheroEnormeNoSeLee()
    {
        QFETCH(QString, orden);
        QTemporaryDir dir;
        // The cast matters: 8 << 30 is 8,589,934,592, which does not fit in an int. A sparse file
        // has that size without filling the disk.
        QVERIFY(pruebas::CreaFicheroDisperso(dir.filePath("enorme"), qint64(8) << 30));
        const Resultado r = Ejecuta({orden, dir.filePath("enorme"), dir.filePath("salida")});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains(dir.filePath("enorme") + "\nocupa 8,0 GB y como mucho se admiten 64,0 MB"),
                 qPrintable(r.errores));
        QVERIFY(!QFileInfo::exists(dir.filePath("salida")));
    }

    void cifrarConColumnas()
    {
        QTemporaryDir dir;
        // "#" lines are comments. "#columnas" places the tab-separated fields by
        // name=start:length, with ":cp850" for code page 850 and "-" for a field that is taken but
        // not placed.
        const QByteArray fuente = "# comentario\n"
                                  "#columnas Cons=1:3 Loc=3:7 Nota=- Zona=12:6:cp850\n"
                                  "\n"
                                  "SA4\t41A\tSevilla\tÉcija\n";
        QVERIFY(Escribe(dir.filePath("f.txt"), fuente));
        const Resultado r = Ejecuta({"cifrar", dir.filePath("f.txt"), dir.filePath("f.enc")});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        const CatalogoPlano c = LeeCatalogo(dir.filePath("f.enc"));
        QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
        // The comment lines and the blank line give no output, so one line results.
        QCOMPARE(c.lineas.size(), 1);
        const QString l = c.lineas[0];
        QCOMPARE(Col(l, 1, 3), QStringLiteral("SA4"));
        // "SA4" and "41A" share column 3, where both hold '4'.
        QCOMPARE(Col(l, 3, 7), QStringLiteral("41A"));
        QCOMPARE(OemAAnsi(Col(l, 12, 6)), QStringLiteral("Écija"));
        // The line ends at column 16, where the five characters of "Écija" that start at column 12
        // end. Nothing is padded to the full six, and "Sevilla" is not written.
        QCOMPARE(l.size(), 16); // no trailing blanks
    }

    void cifrarASalidaEstandar()
    {
        // "-" is standard output for cifrar as for descifrar: the same bytes as the file.
        QTemporaryDir dir;
        QVERIFY(Escribe(dir.filePath("plano.txt"), QStringLiteral("Ávila €\n04Almería\n").toUtf8()));
        const Resultado r = Ejecuta({"cifrar", dir.filePath("plano.txt"), dir.filePath("x.enc")});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        // A bare QProcess keeps the raw bytes; Ejecuta would decode standard output as UTF-8 and
        // spoil the scrambled text.
        QProcess p;
        p.start(Herramienta(), {"catalogo", "cifrar", dir.filePath("plano.txt"), "-"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), Lee(dir.filePath("x.enc")));
        QVERIFY(!QFileInfo::exists(dir.filePath("-")));
    }

    void cifrarSinSitioDejaLaSalidaAnterior_data()
    {
        QTest::addColumn<bool>("discoLleno"); // a small tmpfs (root only), or a write that fails
        QTest::newRow("escritura que falla") << false;
        QTest::newRow("disco lleno") << true;
    }
    void cifrarSinSitioDejaLaSalidaAnterior()
    {
        QFETCH(bool, discoLleno);
        QTemporaryDir fuente, destino;
        // A 96 KiB disk holds 98,304 bytes. The 2000 plain lines below, each close to 60
        // characters, do not fit in it.
        pruebas::DiscoPequeno disco(96 * 1024);
        // The disk row needs to mount a tmpfs, so it is skipped when that fails. The other row
        // does not need the disk.
        if (discoLleno && !disco.Montada()) QSKIP("montar un tmpfs pequeño requiere ser root");
        const QString carpeta = discoLleno ? disco.Ruta() : destino.path();
        const QString salida = carpeta + "/F0009.enc";
        // Each byte is the scrambled form of 'A', following the plain-minus-offset rule checked in
        // cifrarYDescifrar, so the earlier output is easy to recognise.
        const QByteArray anterior(50000, char('A' - kDesplazamientoCatalogo));
        QVERIFY(Escribe(salida, anterior));
        QByteArray plano;
        for (int i = 0; i < 2000; ++i)
            plano += "00001A1Médico de EBAP                  Consejería de Salud\n";
        QVERIFY(Escribe(fuente.filePath("plano.txt"), plano));

        Resultado r;
        {
            // optional keeps the limit for the failing-write row only. The inner block ends its
            // life as soon as the tool has run.
            std::optional<pruebas::LimiteTamano> limite;
            if (!discoLleno) limite.emplace(4096);
            r = Ejecuta({"cifrar", fuente.filePath("plano.txt"), salida});
        }
        QCOMPARE(r.codigo, 1);
        // The message starts with the fixed text and the output path, each on its own line. The
        // reason follows and must match the row.
        QVERIFY2(r.errores.startsWith("No se ha podido guardar el fichero\n" + salida + "\n"),
                 qPrintable(r.errores));
        QVERIFY2(r.errores.contains(discoLleno ? "no queda espacio en el disco" : "Error al escribir"),
                 qPrintable(r.errores));
        // The previous output must survive byte for byte.
        QCOMPARE(Lee(salida), anterior);
        // Hidden files are listed too: the failed write must leave no other file, hidden or not,
        // beside the output.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{"F0009.enc"});
    }

    void generarNoSustituyeUnCatalogo()
    {
        QTemporaryDir dir;
        const QString carpeta = dir.filePath("programa");
        const QStringList pequeno = {"--cuerpos", "3", "--plazas", "20", "--localidades", "10"};
        const QStringList otro = {"--cuerpos", "4", "--plazas", "30", "--localidades", "10"};
        // The first generation writes into a folder that does not exist yet.
        QCOMPARE(Ejecuta(QStringList{"generar", carpeta} + pequeno).codigo, 0);
        // A user file and a saved application are added, so the test can check that later runs
        // keep them.
        QVERIFY(Escribe(carpeta + "/usuarios.xml",
                        "<Usuarios><Usuario><DNI>AB</DNI><Pwd>CD</Pwd></Usuario></Usuarios>"));
        QVERIFY(Escribe(carpeta + "/ficheros/temp/12345678ZA110010A.doc", "solicitud"));
        QHash<QString, QByteArray> antes;
        // Snapshot of two catalog files, the configuration, the users and the saved application,
        // taken before the refused run.
        for (const QString f : {"/ficheros/F0004.enc", "/ficheros/F0009.enc", "/conf.xml", "/usuarios.xml",
                                "/ficheros/temp/12345678ZA110010A.doc"})
            antes.insert(f, Lee(carpeta + f));

        // A folder with something in it is left alone, and the tool says how to go on.
        const Resultado r = Ejecuta(QStringList{"generar", carpeta} + otro);
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains("no está vacía") && r.errores.contains("--sobrescribir"),
                 qPrintable(r.errores));
        QCOMPARE(r.salida, QString());
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            QVERIFY2(Lee(carpeta + it.key()) == it.value(), qPrintable(it.key()));

        // Asked for, the catalog is replaced; the users and the saved applications stay.
        QCOMPARE(Ejecuta(QStringList{"generar", carpeta, "--sobrescribir"} + otro).codigo, 0);
        // F0004 holds one line per body, so asking for 4 bodies instead of 3 must change it.
        QVERIFY(Lee(carpeta + "/ficheros/F0004.enc") != antes["/ficheros/F0004.enc"]);
        QCOMPARE(Lee(carpeta + "/usuarios.xml"), antes["/usuarios.xml"]);
        QCOMPARE(Lee(carpeta + "/ficheros/temp/12345678ZA110010A.doc"),
                 antes["/ficheros/temp/12345678ZA110010A.doc"]);

        // An empty folder that exists is as good as a new one.
        QVERIFY(QDir(dir.path()).mkdir("vacia"));
        // An existing empty folder is accepted without --sobrescribir.
        QCOMPARE(Ejecuta(QStringList{"generar", dir.filePath("vacia")} + pequeno).codigo, 0);
        QVERIFY(QFileInfo::exists(dir.filePath("vacia/ficheros/F0016.enc")));
    }

    void cifrarRechaza_data()
    {
        QTest::addColumn<QByteArray>("fuente");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("columna compartida distinta")
            << QByteArray("#columnas A=1:3 B=3:3\nXY4\t41A\nXY2\t41A\n")
            << QStringLiteral("f.txt:3: A y B comparten la columna 3");
        // "XY" fills only columns 1-2; its padding blank in column 3 clashes with the '4' of
        // "41A".
        QTest::newRow("relleno contra carácter")
            << QByteArray("#columnas A=1:3 B=3:3\nXY\t41A\n") << QStringLiteral("comparten la columna 3");
        // Three characters for a two-column field.
        QTest::newRow("demasiado largo")
            << QByteArray("#columnas A=1:2\nABC\n") << QStringLiteral("f.txt:2: A «ABC» tiene 3");
        // One field given where the header declares two.
        QTest::newRow("campos de menos")
            << QByteArray("#columnas A=1:2 B=3:2\nAB\n") << QStringLiteral("se esperaban 2 campos");
        // The character is outside Windows-1252, and the message quotes it with its line.
        QTest::newRow("fuera de Windows-1252")
            << QByteArray("hola \xe2\x89\xa5\n") << QStringLiteral("f.txt:1: el carácter «≥»");
        // € exists in Windows-1252 but not in code page 850.
        QTest::newRow("fuera de la página 850") << QByteArray("#columnas A=1:5:cp850\n\xe2\x82\xac\n")
                                                << QStringLiteral("no existe en la página de códigos 850");
        // A column given without a length is refused with its spec quoted.
        QTest::newRow("columna mal escrita")
            << QByteArray("#columnas A=1\nAB\n") << QStringLiteral("columna «A=1» no válida");
    }
    // Every rejection must exit with 1, include the expected text and leave no output file.
    void cifrarRechaza()
    {
        QFETCH(QByteArray, fuente);
        QFETCH(QString, mensaje);
        QTemporaryDir dir;
        QVERIFY(Escribe(dir.filePath("f.txt"), fuente));
        const Resultado r = Ejecuta({"cifrar", dir.filePath("f.txt"), dir.filePath("f.enc")});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
        QVERIFY(!QFileInfo::exists(dir.filePath("f.enc")));
    }

    void generar_data()
    {
        QTest::addColumn<int>("cuerpos");
        QTest::addColumn<int>("plazas");
        QTest::addColumn<int>("localidades");
        // An expected count of -1 means F0008 is checked only against a range.
        QTest::addColumn<int>("enlaces");
        // The smallest folder: one body, no posts, one locality and no links.
        QTest::newRow("mínimo") << 1 << 0 << 1 << 0;
        // 11 bodies outside group X, at least two in each group: two links per post.
        QTest::newRow("pequeño") << 12 << 500 << 300 << 1000;
        // Groups B to E have one body each: their posts get one link.
        QTest::newRow("grupos de un cuerpo") << 7 << 1000 << 60 << -1;
    }
    void generar()
    {
        QFETCH(int, cuerpos);
        QFETCH(int, plazas);
        QFETCH(int, localidades);
        // Runs generar with the row's sizes into a new folder, then reads all sixteen catalog
        // files back as the program would and checks their sizes and cross-references.
        QFETCH(int, enlaces);
        QTemporaryDir dir;
        const QString carpeta = dir.filePath("programa");
        const Resultado r = Ejecuta({"generar", carpeta, "--cuerpos", QString::number(cuerpos), "--plazas",
                                     QString::number(plazas), "--localidades", QString::number(localidades)});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        QHash<QString, QStringList> f;
        for (int n = 1; n <= 16; ++n) {
            // Zero-padded to four digits: n = 7 gives "F0007.enc".
            const QString nombre = QStringLiteral("F%1.enc").arg(n, 4, 10, QLatin1Char('0'));
            const CatalogoPlano c = LeeCatalogo(carpeta + QStringLiteral("/ficheros/") + nombre);
            QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
            f.insert(nombre, c.lineas);
        }
        QCOMPARE(f["F0004.enc"].size(), cuerpos);
        QCOMPARE(f["F0003.enc"].size(), localidades);
        QCOMPARE(f["F0009.enc"].size(), plazas);
        QCOMPARE(f["F0010.enc"].size(), plazas);
        // Exact link count when the row gives one; otherwise more than one link and fewer than two
        // per post on average.
        if (enlaces >= 0)
            QCOMPARE(f["F0008.enc"].size(), enlaces);
        else
            QVERIFY(f["F0008.enc"].size() > plazas && f["F0008.enc"].size() < 2 * plazas);
        QVERIFY(f["F0011.enc"].size() <= plazas && f["F0012.enc"].size() <= plazas);
        // With 1000 posts, more than 500 must be offered as vacancies.
        if (plazas >= 500) QVERIFY(f["F0011.enc"].size() > plazas / 2);
        int deX = 0;
        for (const QString& l : f["F0004.enc"])
            deX += Col(l, 1, 1) == QLatin1String("X");
        // One body of "X" when there is more than one body; a single body is never put in "X".
        QCOMPARE(deX, cuerpos > 1 ? 1 : 0);
        // Every key finds its post in both calls; every body code exists.
        const auto codigos = Claves(f["F0009.enc"], 1, 7);
        QCOMPARE(Claves(f["F0010.enc"], 1, 7), codigos);
        const auto codCuerpos = Claves(f["F0004.enc"], 1, 6);
        for (const QString& l : f["F0008.enc"]) {
            QVERIFY2(codigos.contains(Col(l, 1, 7)), qPrintable(l));
            QVERIFY2(codCuerpos.contains(Col(l, 6, 6)), qPrintable(l));
        }
        const auto consejerias = Claves(f["F0006.enc"], 1, 3);
        const auto areas = Claves(f["F0014.enc"], 1, 2);
        for (const QString& l : f["F0009.enc"]) {
            QVERIFY2(consejerias.contains(Col(l, 161, 3)), qPrintable(l));
            QVERIFY2(areas.contains(Col(l, 171, 8)), qPrintable(l));
            // The locality field of each generated call trims to exactly 5 characters.
            QCOMPARE(Col(l, 163, 7).size(), 5);
        }
        QVERIFY(QFileInfo(carpeta + QStringLiteral("/ficheros/temp")).isDir());
        QVERIFY(QFileInfo::exists(carpeta + QStringLiteral("/ficheros/FicheroTexto.txt")));
        XmlDocumento conf;
        QVERIFY(conf.Carga(carpeta + QStringLiteral("/conf.xml")));
        QCOMPARE(conf.SeleccionaNodos(QStringLiteral("//Tab")).size(), size_t(5));
        XmlDocumento usuarios;
        QVERIFY(usuarios.Carga(carpeta + QStringLiteral("/usuarios.xml")));
        QCOMPARE(usuarios.Raiz().Nombre(), QStringLiteral("Usuarios"));
    }

    // Two generations with the same sizes must give identical bytes in all sixteen files. Folder
    // "a" is new; folder "b" already holds a users file, so it needs --sobrescribir, and that file
    // must stay unchanged.
    void generarEsReproducibleYRespetaUsuarios()
    {
        QTemporaryDir dir;
        const QStringList tamano = {"--cuerpos", "20", "--plazas", "2000", "--localidades", "500"};
        QVERIFY(QDir().mkpath(dir.filePath("b")));
        const QByteArray usuarios = "<Usuarios><Usuario><DNI>AB</DNI><Pwd>CD</Pwd></Usuario></Usuarios>";
        QVERIFY(Escribe(dir.filePath("b/usuarios.xml"), usuarios));
        QCOMPARE(Ejecuta(QStringList{"generar", dir.filePath("a")} + tamano).codigo, 0);
        // "b" is not empty: its users' file is there.
        QCOMPARE(Ejecuta(QStringList{"generar", dir.filePath("b"), "--sobrescribir"} + tamano).codigo, 0);
        for (int n = 1; n <= 16; ++n) {
            const QString nombre = QStringLiteral("/ficheros/F%1.enc").arg(n, 4, 10, QLatin1Char('0'));
            QVERIFY2(Lee(dir.filePath("a") + nombre) == Lee(dir.filePath("b") + nombre), qPrintable(nombre));
        }
        QCOMPARE(Lee(dir.filePath("b/usuarios.xml")), usuarios);
    }
};

MARBEL_TEST_MAIN(TestDatosCatalogo)
#include "TestDatosCatalogo.moc"
