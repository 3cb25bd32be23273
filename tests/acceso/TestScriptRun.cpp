// scripts/run builds only what it runs: the program folder (program, support tool, data), not the
// tests and benchmarks. The script runs here with stand-ins for cmake, dpkg-query and the built
// tool that record how they were called; the build tree's own rules say what the target it
// builds depends on.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "TestMain.h"

namespace {

bool EscribeGuion(const QString& ruta, const QByteArray& texto)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size()) return false;
    f.close();
    return QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool Copia(const QString& origen, const QString& destino)
{
    return QFile::copy(origen, destino) &&
           QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList Lineas(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The targets a Makefile target reaches: the rules "<a>.dir/all: <b>.dir/all" of Makefile2.
QSet<QString> Alcanzados(const QString& makefile2, const QString& objetivo)
{
    QFile f(makefile2);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression regla(
        QStringLiteral(R"(^(\S*?)([^/\s]+)\.dir/all: (\S*?)([^/\s]+)\.dir/all$)"));
    QHash<QString, QSet<QString>> depende;
    for (const QByteArray& bruta : f.readAll().split('\n')) {
        const auto m = regla.match(QString::fromUtf8(bruta.trimmed()));
        if (m.hasMatch()) depende[m.captured(2)].insert(m.captured(4));
    }
    QSet<QString> vistos;
    QStringList pendientes{objetivo};
    while (!pendientes.isEmpty()) {
        const QString t = pendientes.takeLast();
        for (const QString& d : depende.value(t))
            if (!vistos.contains(d)) {
                vistos.insert(d);
                pendientes << d;
            }
    }
    return vistos;
}

} // namespace

class TestScriptRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construyeSoloLaCarpetaDelPrograma()
    {
        // A copy of the scripts in a tree of its own, and stand-ins on the PATH.
        QTemporaryDir dir;
        const QString raiz = dir.filePath("repo");
        const QString falsos = dir.filePath("bin");
        const QString registro = dir.filePath("registro.txt");
        QVERIFY(QDir().mkpath(raiz + "/scripts") && QDir().mkpath(raiz + "/build/marbel") &&
                QDir().mkpath(falsos));
        for (const QString g : {"run", "deps.sh"})
            QVERIFY(Copia(QStringLiteral(MARBEL_SOURCE_DIR "/scripts/") + g, raiz + "/scripts/" + g));
        const QByteArray anota = "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + registro.toUtf8() + "'\n";
        QVERIFY(EscribeGuion(falsos + "/cmake", anota));
        QVERIFY(EscribeGuion(falsos + "/dpkg-query", anota + "printf 'install ok installed'\n"));
        QVERIFY(EscribeGuion(raiz + "/build/marbel/marbel-admin", anota + "echo 3\n"));

        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("PATH", falsos + ":" + entorno.value("PATH"));
        entorno.remove("DISPLAY");
        entorno.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(entorno);
        p.start("bash", {raiz + "/scripts/run"});
        QVERIFY(p.waitForFinished(60000));
        const QString salida = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));

        QStringList construcciones;
        for (const QString& l : Lineas(registro))
            if (l.startsWith("cmake --build")) construcciones << l;
        QCOMPARE(construcciones.size(), 1);
        QVERIFY2(construcciones[0].endsWith(" --target marbel_carpeta"), qPrintable(construcciones[0]));
        // Without a display it still checks the program folder through the tool and says so.
        QVERIFY(Lineas(registro).contains("marbel-admin catalogo volcar rsCuerpos"));
        QVERIFY(Lineas(registro).contains("marbel-admin usuarios listar"));
        QVERIFY2(salida.contains("No hay pantalla"), qPrintable(salida));
        // It asks only for what building and running the program need: a newcomer does not wait
        // for the test, packaging and printing tools.
        const QString pedidos = Lineas(registro).filter("dpkg-query").join('\n');
        QVERIFY2(pedidos.contains(" qt6-base-dev") && pedidos.contains(" libzint-dev"), qPrintable(pedidos));
        for (const char* solo : {" lintian", " cups", " postgresql", " libbenchmark-dev", " xvfb", " bash-completion"})
            QVERIFY2(!pedidos.contains(QLatin1String(solo)), solo);
    }

    void elObjetivoNoAlcanzaPruebasNiMedidas()
    {
        const QString makefile2 =
            QFileInfo(QStringLiteral(MARBEL_PROGRAM_DIR)).absolutePath() + "/CMakeFiles/Makefile2";
        if (!QFileInfo::exists(makefile2)) QSKIP("el árbol de construcción no usa Makefiles");
        const QSet<QString> alcanzados = Alcanzados(makefile2, "marbel_carpeta");
        for (const QString necesario : {"marbel", "marbel-admin", "marbel_datos"})
            QVERIFY2(alcanzados.contains(necesario), qPrintable(necesario));
        for (const QString& t : alcanzados)
            QVERIFY2(!t.startsWith("Test") && !t.startsWith("bench_") && t != "marbel_testcommon",
                     qPrintable(t));
    }
};

MARBEL_TEST_MAIN(TestScriptRun)
#include "TestScriptRun.moc"
