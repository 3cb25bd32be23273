// "marbel-admin catalogo volcar" and "plazas", run as support staff run them, on a small program
// folder written by "catalogo generar". What they print is checked against the catalog files
// themselves, read back with "catalogo descifrar".
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "TestMain.h"

namespace {

struct Salida
{
    int codigo = -1;
    QString salida;
    QString errores;
};

Salida Ejecuta(const QStringList& argumentos)
{
    QProcess p;
    p.start(QStringLiteral(MARBEL_ADMIN), argumentos);
    Salida s;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return s;
    s.codigo = p.exitCode();
    s.salida = QString::fromUtf8(p.readAllStandardOutput());
    s.errores = QString::fromUtf8(p.readAllStandardError());
    return s;
}

QStringList Lineas(const QString& texto)
{
    QStringList l = texto.split(u'\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// The trimmed text at 1-based column `inicio`, `ancho` characters wide: how the loaders cut.
QString Col(const QString& linea, int inicio, int ancho)
{
    return linea.mid(inicio - 1, ancho).trimmed();
}

// The post keys of `claves` (key in columns 1..anchoClave) whose `filtro` columns hold `valor`
// and that are among `fuente`, in file order, cut to 5 characters: the post list that the loading
// builds for that body or group.
QStringList ListaEsperada(const QStringList& claves, int anchoClave, int inicioFiltro, int anchoFiltro,
                          const QString& valor, const QSet<QString>& fuente)
{
    QStringList lista;
    for (const QString& l : claves) {
        const QString clave = Col(l, 1, anchoClave);
        if (Col(l, inicioFiltro, anchoFiltro) == valor && fuente.contains(clave)) lista << clave.left(5);
    }
    return lista;
}

QSet<QString> Codigos(const QStringList& lineas, int ancho)
{
    QSet<QString> codigos;
    for (const QString& l : lineas)
        codigos.insert(Col(l, 1, ancho));
    return codigos;
}

// A generated program folder, made once for every case.
QTemporaryDir* gCarpeta = nullptr;

QString Carpeta()
{
    return gCarpeta->path() + QStringLiteral("/programa");
}

// The plain lines of one catalog file of the folder.
QStringList Descifrado(const QString& fichero, const QString& carpeta = Carpeta())
{
    const Salida s = Ejecuta(
        {"catalogo", "descifrar", carpeta + QStringLiteral("/ficheros/") + fichero, QStringLiteral("-")});
    if (s.codigo != 0) qWarning("descifrar %s: %s", qPrintable(fichero), qPrintable(s.errores));
    return Lineas(s.salida);
}

// A small program folder made by "catalogo generar" in `dir`: its path, or "" with what the tool
// said in `errores`.
QString CarpetaPequena(const QTemporaryDir& dir, QString& errores)
{
    const QString carpeta = dir.path() + QStringLiteral("/programa");
    const Salida g = Ejecuta(
        {"catalogo", "generar", carpeta, "--cuerpos", "2", "--plazas", "10", "--localidades", "5"});
    errores = g.errores;
    return g.codigo == 0 ? carpeta : QString();
}

Salida Volcar(const QString& tabla, const QString& carpeta = Carpeta())
{
    return Ejecuta({"--carpeta", carpeta, "catalogo", "volcar", tabla});
}

} // namespace

class TestComandosCatalogo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The build makes the tool before this test: without it every case would fail obscurely.
        QVERIFY2(QFileInfo(QStringLiteral(MARBEL_ADMIN)).isExecutable(), MARBEL_ADMIN " is missing");
        gCarpeta = new QTemporaryDir;
        QVERIFY(gCarpeta->isValid());
        const Salida s = Ejecuta(
            {"catalogo", "generar", Carpeta(), "--cuerpos", "5", "--plazas", "50", "--localidades", "30"});
        QVERIFY2(s.codigo == 0, qPrintable(s.errores));
    }
    void cleanupTestCase()
    {
        delete gCarpeta;
        gCarpeta = nullptr;
    }

    void volcarCuerposComoElFichero()
    {
        const QStringList lineas = Descifrado("F0004.enc");
        QCOMPARE(lineas.size(), 5);
        const Salida s = Volcar("rsCuerpos");
        QVERIFY2(s.codigo == 0, qPrintable(s.errores));
        QCOMPARE(s.errores, QString());
        // rsCuerpos keeps the file's order: each line cut at its columns, group from column 1.
        QStringList esperadas = {"CodCuerpo\tDescCuerpo\tGrupo"};
        for (const QString& l : lineas)
            esperadas << Col(l, 1, 6) + "\t" + Col(l, 7, 100) + "\t" + Col(l, 1, 1);
        QCOMPARE(Lineas(s.salida), esperadas);
    }

    void volcarLocalidadesOrdenadas()
    {
        const QStringList lineas = Descifrado("F0003.enc");
        QCOMPARE(lineas.size(), 30);
        const Salida s = Volcar("rsLocalidades");
        QVERIFY2(s.codigo == 0, qPrintable(s.errores));
        QStringList filas = Lineas(s.salida);
        QCOMPARE(filas.takeFirst(), QString("CodLocalidad\tLocalidad\tCodProvincia"));
        QCOMPARE(filas.size(), lineas.size());

        // The same rows as the file, in ascending order of Localidad as a Spanish reader expects.
        QStringList delFichero;
        for (const QString& l : lineas)
            delFichero << Col(l, 3, 3) + "\t" + Col(l, 6, 60) + "\t" + Col(l, 1, 2);
        QStringList vistas = filas;
        vistas.sort();
        delFichero.sort();
        QCOMPARE(vistas, delFichero);

        QCollator espanol(QLocale(QLocale::Spanish, QLocale::Spain));
        espanol.setCaseSensitivity(Qt::CaseInsensitive);
        for (qsizetype i = 1; i < filas.size(); ++i) {
            const QString antes = filas[i - 1].section(u'\t', 1, 1);
            const QString despues = filas[i].section(u'\t', 1, 1);
            QVERIFY2(espanol.compare(antes, despues) <= 0, qPrintable(antes + " > " + despues));
        }
        // Not already sorted in the file, or the order above would prove nothing.
        QStringList enFichero;
        for (const QString& l : lineas)
            enFichero << Col(l, 6, 60);
        QStringList ordenadas;
        for (const QString& f : filas)
            ordenadas << f.section(u'\t', 1, 1);
        QVERIFY(enFichero != ordenadas);
    }

    void plazasDeCadaCuerpoYGrupo()
    {
        const QStringList cuerpos = Descifrado("F0004.enc");
        const QStringList grupos = Descifrado("F0005.enc");
        const QStringList plazasGrupos = Descifrado("F0007.enc");
        const QStringList plazasCuerpos = Descifrado("F0008.enc");
        const QSet<QString> conv9 = Codigos(Descifrado("F0009.enc"), 7);
        const QSet<QString> conv10 = Codigos(Descifrado("F0010.enc"), 7);
        const QSet<QString> vacantes = Codigos(Descifrado("F0011.enc"), 5);
        const QSet<QString> resultas = Codigos(Descifrado("F0012.enc"), 5);
        QVERIFY(!cuerpos.isEmpty() && !grupos.isEmpty() && !plazasCuerpos.isEmpty() && !vacantes.isEmpty());

        // Two entries per body of a group other than "X", in the table's order (from the calls,
        // then from the offer); the entries of the "X" bodies stay empty at the end.
        QStringList esperadas = {"aPlazasCuerpo", "Indice\tCodigo\tDeConvocatorias\trsResultas\trsVacantes"};
        int indice = 0;
        int noVacias = 0;
        for (const QString& l : cuerpos) {
            const QString codigo = Col(l, 1, 6);
            if (Col(l, 1, 1) == "X") continue;
            for (const bool deConvocatorias : {true, false}) {
                const QStringList res =
                    ListaEsperada(plazasCuerpos, 7, 6, 6, codigo, deConvocatorias ? conv10 : resultas);
                const QStringList vac =
                    ListaEsperada(plazasCuerpos, 7, 6, 6, codigo, deConvocatorias ? conv9 : vacantes);
                noVacias += int(!res.isEmpty()) + int(!vac.isEmpty());
                esperadas << QString::number(indice++) + "\t" + codigo + "\t" +
                                 (deConvocatorias ? "Verdadero" : "Falso") + "\t" + res.join(' ') + "\t" +
                                 vac.join(' ');
            }
        }
        while (indice < 2 * cuerpos.size())
            esperadas << QString::number(indice++) + "\t\tFalso\t-\t-";
        esperadas << "aPlazasGrupo"
                  << "Indice\tCodigo\trsResultas\trsVacantes";
        for (qsizetype i = 0; i < grupos.size(); ++i) {
            const QString grupo = Col(grupos[i], 1, 1);
            esperadas << QString::number(i) + "\t" + grupo + "\t" +
                             ListaEsperada(plazasGrupos, 5, 6, 1, grupo, resultas).join(' ') + "\t" +
                             ListaEsperada(plazasGrupos, 5, 6, 1, grupo, vacantes).join(' ');
        }

        const Salida s = Ejecuta({"--carpeta", Carpeta(), "catalogo", "plazas"});
        QVERIFY2(s.codigo == 0, qPrintable(s.errores));
        const QStringList salida = Lineas(s.salida);
        QCOMPARE(salida.size(), esperadas.size());
        for (qsizetype i = 0; i < salida.size(); ++i)
            QCOMPARE(salida[i], esperadas[i]);
        // Lists that all came out empty would make the comparison above prove little.
        QVERIFY(noVacias > cuerpos.size());
    }

    void ficheroQueFalta_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QStringList>("mensajes"); // in this order on standard error
        QTest::newRow("cuerpos, al arrancar")
            << "F0004.enc" << QStringList{"Se ha producido el siguiente error "};
        QTest::newRow("zonas") << "F0013.enc"
                               << QStringList{"Se ha producido el siguiente error ", "Error en línea 7."};
        QTest::newRow("convocatorias")
            << "F0009.enc" << QStringList{"Se ha producido el siguiente error ", "error al cargar plazas"};
    }
    void ficheroQueFalta()
    {
        QFETCH(QString, fichero);
        QFETCH(QStringList, mensajes);
        QTemporaryDir dir;
        QString errores;
        const QString carpeta = CarpetaPequena(dir, errores);
        QVERIFY2(!carpeta.isEmpty(), qPrintable(errores));
        QVERIFY(QFile::remove(carpeta + "/ficheros/" + fichero));

        for (const QStringList& orden : {QStringList{"volcar", "rsCuerpos"}, QStringList{"plazas"}}) {
            const Salida s = Ejecuta(QStringList{"--carpeta", carpeta, "catalogo"} + orden);
            QVERIFY2(s.codigo != 0, qPrintable(orden.join(' ')));
            // Nothing half-loaded is printed as if it were the table.
            QCOMPARE(s.salida, QString());
            qsizetype desde = 0;
            for (const QString& m : mensajes) {
                const qsizetype en = s.errores.indexOf(m, desde);
                QVERIFY2(en >= 0, qPrintable(m + " | " + s.errores));
                desde = en + m.size();
            }
        }
    }

    // A catalog file swapped for another or grown past any catalog's size ends the tool with 1,
    // naming it, printing nothing and leaving no working file: swapped, F0008 and F0009 loaded as
    // empty tables; 8 GB ended the tool with an uncaught exception (134) after reading them all.
    void ficheroCambiadoOEnorme_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QString>("contenido"); // another file of the folder, or "8 GB"
        QTest::addColumn<QStringList>("mensajes"); // in this order on standard error
        const QString ruta = QStringLiteral("{f}");
        QTest::newRow("F0008 y F0009 intercambiados")
            << "F0008.enc" << "F0009.enc"
            << QStringList{"error al cargar plazas\n" + ruta + "F0009.enc\nSu línea 1 (",
                           "no tiene CodLocalidad (columnas 163 a 169)"};
        QTest::newRow("F0004 con las líneas de F0005, al arrancar")
            << "F0004.enc" << "F0005.enc"
            << QStringList{"Formato de archivo no válido 321\n" + ruta + "F0004.enc\nSu línea 1 (",
                           "no tiene DescCuerpo (columnas 7 a 106)"};
        QTest::newRow("F0009 de 8 GB")
            << "F0009.enc" << "8 GB"
            << QStringList{"Se ha producido el siguiente error 321-Formato de archivo no válido\n" + ruta + "F0009.enc",
                           "Ocupa 8,0 GB y como mucho se admiten 64,0 MB", "error al cargar plazas"};
        QTest::newRow("F0004 de 8 GB, al arrancar")
            << "F0004.enc" << "8 GB"
            << QStringList{"Se ha producido el siguiente error 321-Formato de archivo no válido\n" + ruta + "F0004.enc",
                           "Ocupa 8,0 GB"};
    }
    void ficheroCambiadoOEnorme()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, contenido);
        QFETCH(QStringList, mensajes);
        QTemporaryDir dir;
        QString errores;
        const QString carpeta = CarpetaPequena(dir, errores);
        QVERIFY2(!carpeta.isEmpty(), qPrintable(errores));
        const QString ficheros = carpeta + "/ficheros/";
        if (contenido == "8 GB") {
            QFile f(ficheros + fichero);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(qint64(8) << 30));
        } else {
            // Each in the other's place.
            QVERIFY(QFile::rename(ficheros + fichero, ficheros + "cambio"));
            QVERIFY(QFile::rename(ficheros + contenido, ficheros + fichero));
            QVERIFY(QFile::rename(ficheros + "cambio", ficheros + contenido));
        }
        mensajes.replaceInStrings("{f}", QDir::toNativeSeparators(ficheros));

        const Salida s = Ejecuta({"--carpeta", carpeta, "catalogo", "volcar", "rsCuerpos"});
        QCOMPARE(s.codigo, 1);
        QCOMPARE(s.salida, QString());
        qsizetype desde = 0;
        for (const QString& m : mensajes) {
            const qsizetype en = s.errores.indexOf(m, desde);
            QVERIFY2(en >= 0, qPrintable(m + " | " + s.errores));
            desde = en + m.size();
        }
        QCOMPARE(QDir(ficheros).entryList({"temp.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // More posts a printed page than a sheet of the program's template takes with its barcode is
    // refused as the catalog loads, naming conf.xml, the value and the most that fits; the most is
    // accepted. Both saving variants.
    void plazasPorPaginaQueNoCaben_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("plazas");
        QTest::addColumn<bool>("admitido");
        for (const char* v : {"8.0", "16.0"}) {
            QTest::addRow("%s: 35", v) << v << 35 << true;
            QTest::addRow("%s: 36", v) << v << 36 << false;
            QTest::addRow("%s: 500", v) << v << 500 << false;
        }
    }
    void plazasPorPaginaQueNoCaben()
    {
        QFETCH(QString, version);
        QFETCH(int, plazas);
        QFETCH(bool, admitido);
        QTemporaryDir dir;
        QString errores;
        const QString carpeta = CarpetaPequena(dir, errores);
        QVERIFY2(!carpeta.isEmpty(), qPrintable(errores));
        // The templates the program ships, which a generated folder lacks.
        const Salida t = Ejecuta({"--carpeta", carpeta, "plantillas", "generar",
                                  QStringLiteral(MARBEL_SOURCE_DIR "/data/plantillas/plantillas.xml")});
        QVERIFY2(t.codigo == 0, qPrintable(t.errores));
        QFile conf(carpeta + "/conf.xml");
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QString texto = QString::fromUtf8(conf.readAll());
        conf.close();
        texto.replace(QRegularExpression(QStringLiteral("numPlazasPorPag=\"\\d+\"")),
                      QStringLiteral("numPlazasPorPag=\"%1\"").arg(plazas));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(texto.toUtf8());
        conf.close();

        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("MARBEL_VERSION_WORD"), version);
        p.setProcessEnvironment(entorno);
        p.start(QStringLiteral(MARBEL_ADMIN), {"--carpeta", carpeta, "catalogo", "volcar", "rsGrupos"});
        QVERIFY(p.waitForFinished(-1));
        errores = QString::fromUtf8(p.readAllStandardError());
        if (admitido) {
            QVERIFY2(p.exitCode() == 0, qPrintable(errores));
            return;
        }
        QVERIFY(p.exitCode() != 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        for (const QString& parte : {QDir::toNativeSeparators(carpeta + "/conf.xml"),
                                     QStringLiteral("numPlazasPorPag"), QStringLiteral("vale «%1»").arg(plazas),
                                     QStringLiteral("caben como mucho 35 plazas")})
            QVERIFY2(errores.contains(parte), qPrintable(parte + " | " + errores));
    }

    void tablaQueNoExiste()
    {
        const Salida s = Volcar("rsNoExiste");
        QVERIFY(s.codigo != 0);
        QCOMPARE(s.salida, QString());
        QVERIFY2(s.errores.contains("rsNoExiste"), qPrintable(s.errores));
        // The message lists the tables that do exist.
        QVERIFY2(s.errores.contains("rsLocalidades") && s.errores.contains("rsZonas2"),
                 qPrintable(s.errores));
    }
};

MARBEL_TEST_MAIN(TestComandosCatalogo)
#include "TestComandosCatalogo.moc"
