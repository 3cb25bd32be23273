#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "CatalogoPrueba.h"
#include "Fallo.h"
#include "FicheroCifrado.h"
#include "FicherosPrueba.h"
#include "PaginasCodigo.h"
#include "ServicioMensajes.h"
#include "TestMain.h"

using namespace marbel;

class TestFicheroCifrado : public QObject
{
    Q_OBJECT

    static QByteArray Lee(const QString& ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
    }

private Q_SLOTS:
    void descifraLineaDeshaceCifraLinea_data()
    {
        QTest::addColumn<QString>("plano");
        QTest::addColumn<int>("desplazamiento");
        QTest::newRow("acentos y eñe") << QStringLiteral("Jaén, Cádiz, Ñoño") << int(kDesplazamientoCatalogo);
        QTest::newRow("signos de 0x80-0x9F")
            << QStringLiteral("€ “comillas” – Œ") << int(kDesplazamientoCatalogo);
        QTest::newRow("solo blancos") << QStringLiteral("     ") << int(kDesplazamientoCatalogo);
        QTest::newRow("vacía") << QString() << int(kDesplazamientoCatalogo);
        QTest::newRow("desplazamiento negativo") << QStringLiteral("Almeria 04") << -20;
    }
    void descifraLineaDeshaceCifraLinea()
    {
        QFETCH(QString, plano);
        QFETCH(int, desplazamiento);
        const QString cifrado = CifraLinea(plano, int16_t(desplazamiento));
        QCOMPARE(cifrado.size(), plano.size());
        if (!plano.isEmpty()) QVERIFY(cifrado != plano);
        QCOMPARE(DescifraLinea(cifrado, int16_t(desplazamiento)), plano);
    }

    void descifraLineaSumaElDesplazamientoAlCodigo()
    {
        // 'A' is 65; 'í' is 0xED in Windows-1252; 0x80 is the euro sign.
        QCOMPARE(DescifraLinea(QStringLiteral("A"), 5), QStringLiteral("F"));
        QCOMPARE(DescifraLinea(QString(QChar(0xE8)), 5), QString(QChar(0xED)));
        QCOMPARE(DescifraLinea(QString(QChar(0x7B)), 5), QString(QChar(0x20AC)));
    }

    void descifraLineaFallaFueraDe0a255_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<int>("desplazamiento");
        QTest::addColumn<int>("numero");
        QTest::newRow("por arriba") << QString(QChar(0xFB)) << 5 << fallos::LlamadaNoValida;
        QTest::newRow("por abajo") << QStringLiteral("ab") << -98 << fallos::LlamadaNoValida;
        QTest::newRow("desbordamiento de 16 bits") << QString(QChar(0xFF)) << 32767 << fallos::Desbordamiento;
        QTest::newRow("carácter sin código Windows-1252")
            << QStringLiteral("ł") << 5 << fallos::LlamadaNoValida;
    }
    void descifraLineaFallaFueraDe0a255()
    {
        QFETCH(QString, linea);
        QFETCH(int, desplazamiento);
        QFETCH(int, numero);
        try {
            DescifraLinea(linea, int16_t(desplazamiento));
            QFAIL("no falló");
        } catch (const Fallo& f) {
            QCOMPARE(f.Numero(), numero);
        }
    }

    void descifraFicheroEscribeLineasPlanasSinLasVacias()
    {
        pruebas::CatalogoPrueba cat;
        // Empty lines (CR LF, a bare LF, a trailing CR LF) give nothing; a line of blanks is kept.
        const QByteArray cifrado = pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("04Almería"))) +
                                   "\r\n\r\n" +
                                   pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("   "))) + "\r\n\n" +
                                   pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("18Granada")));
        cat.EscribeBytes(QStringLiteral("F0002.enc"), cifrado);
        ServicioMensajesGuion mensajes;
        QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0002.enc"), mensajes),
                 QStringLiteral("temp.tmp"));
        QVERIFY(mensajes.Mensajes().empty());
        QCOMPARE(Lee(cat.RutaFicheros() + "temp.tmp"),
                 pagina_codigo::AWindows1252(QStringLiteral("04Almería\r\n   \r\n18Granada\r\n")));

        // The next file read replaces the working file.
        QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0005.enc"), mensajes),
                 QStringLiteral("temp.tmp"));
        QCOMPARE(Lee(cat.RutaFicheros() + "temp.tmp"), QByteArray("A\r\nB\r\nC\r\n"));

        // An empty file leaves an empty working file.
        cat.EscribeBytes(QStringLiteral("F0001.enc"), QByteArray());
        QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0001.enc"), mensajes),
                 QStringLiteral("temp.tmp"));
        QCOMPARE(Lee(cat.RutaFicheros() + "temp.tmp"), QByteArray());
    }

    void descifraFicheroInformaDelFalloYDevuelveVacio_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QByteArray>("trabajo"); // the working file afterwards
        // "{}" stands for the catalog folder. The message names the file on a line of its own.
        QTest::newRow("fichero que falta")
            << false
            << QStringLiteral("Se ha producido el siguiente error 53-No se ha encontrado el archivo\n"
                              "{}F0015.enc")
            << QByteArray("previo\r\n");
        QTest::newRow("código que sale de 0-255 en la segunda línea")
            << true
            << QStringLiteral("Se ha producido el siguiente error 5-Llamada a procedimiento o argumento no "
                              "válido\n{}F0015.enc\nLínea 2")
            << QByteArray("01\r\n");
    }
    void descifraFicheroInformaDelFalloYDevuelveVacio()
    {
        QFETCH(bool, existe);
        QFETCH(QString, mensaje);
        QFETCH(QByteArray, trabajo);
        pruebas::CatalogoPrueba cat;
        cat.EscribeBytes(QStringLiteral("temp.tmp"), "previo\r\n");
        if (existe)
            cat.EscribeBytes(QStringLiteral("F0015.enc"),
                             pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("01"))) + "\r\n" +
                                 QByteArray("+\xFE+") + "\r\n");
        else
            cat.Borra(QStringLiteral("F0015.enc"));
        ServicioMensajesGuion mensajes;
        QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0015.enc"), mensajes), QString());
        QCOMPARE(mensajes.Textos(), QStringList{QString(mensaje).replace("{}", cat.RutaFicheros())});
        QCOMPARE(mensajes.Mensajes().front().icono, ServicioMensajes::Icono::Critico);
        QCOMPARE(mensajes.Mensajes().front().botones, ServicioMensajes::Botones::Aceptar);
        QCOMPARE(mensajes.Mensajes().front().titulo, ServicioMensajes::TituloPrograma);
        QCOMPARE(Lee(cat.RutaFicheros() + "temp.tmp"), trabajo);
    }

    void elFicheroDeTrabajoNoSeEscribeAtraves_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::newRow("enlace a usuarios.xml") << "enlace";
        QTest::newRow("fifo") << "fifo";
    }
    void elFicheroDeTrabajoNoSeEscribeAtraves()
    {
        // A link put in place of the working file must not turn the next catalog load into a
        // write over the file it points to; a FIFO must not hold the load for ever.
        QFETCH(QString, clase);
        pruebas::CatalogoPrueba cat;
        const QString usuarios = cat.Carpeta() + "/usuarios.xml";
        const QByteArray contenido = "<Usuarios><Usuario><DNI>A</DNI><Pwd>B</Pwd></Usuario></Usuarios>";
        QFile f(usuarios);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        f.close();
        const QString trabajo = cat.RutaFicheros() + "temp.tmp";
        if (clase == "enlace")
            QVERIFY(QFile::link("../usuarios.xml", trabajo));
        else
            QVERIFY(pruebas::CreaFifo(trabajo));
        pruebas::GuardaFifo guarda(trabajo);

        ServicioMensajesGuion mensajes;
        QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0005.enc"), mensajes),
                 QStringLiteral("temp.tmp"));
        QVERIFY(mensajes.Mensajes().empty());
        QCOMPARE(Lee(usuarios), contenido);
        const QFileInfo info(trabajo);
        QVERIFY(!info.isSymLink());
        QVERIFY(info.isFile());
        QCOMPARE(Lee(trabajo), QByteArray("A\r\nB\r\nC\r\n"));
    }

    void soloSeLeenFicherosRegulares()
    {
        // A FIFO in place of a catalog file is refused at once, naming it.
        pruebas::CatalogoPrueba cat;
        const QString ruta = cat.RutaFicheros() + "F0005.enc";
        cat.Borra("F0005.enc");
        QVERIFY(pruebas::CreaFifo(ruta));
        pruebas::GuardaFifo guarda(ruta);
        ServicioMensajesGuion mensajes;
        QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0005.enc"), mensajes), QString());
        QCOMPARE(
            mensajes.Textos(),
            QStringList{"Se ha producido el siguiente error 75-Error de acceso a la ruta o al archivo\n" +
                        ruta + "\nEs una tubería (FIFO), no un fichero"});
    }

    void ficheroDeTrabajoQueNoSePuedeEscribir_data()
    {
        QTest::addColumn<bool>("soloLectura"); // or a disk that fills up
        QTest::newRow("carpeta de solo lectura") << true;
        QTest::newRow("disco lleno") << false;
    }
    void ficheroDeTrabajoQueNoSePuedeEscribir()
    {
        QFETCH(bool, soloLectura);
        pruebas::DiscoPequeno disco(1024 * 1024);
        if (!disco.Montada()) QSKIP("montar un tmpfs requiere ser root");
        const QString ficheros = disco.Ruta() + "/ficheros/";
        QVERIFY(QDir().mkpath(ficheros));
        QByteArray cifrado;
        for (int i = 0; i < 2000; ++i)
            cifrado += pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("01Servicio activo"))) + "\r\n";
        QFile f(ficheros + "F0015.enc");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(cifrado);
        f.close();
        std::optional<pruebas::LimiteTamano> limite;
        if (soloLectura)
            QVERIFY(disco.PasaASoloLectura());
        else
            limite.emplace(4096);

        ServicioMensajesGuion mensajes;
        QCOMPARE(DescifraFichero(ficheros, QStringLiteral("F0015.enc"), mensajes), QString());
        limite.reset();
        QCOMPARE(mensajes.Textos().size(), 1);
        const QString texto = mensajes.Textos().front();
        const QString inicio =
            "Se ha producido el siguiente error 75-Error de acceso a la ruta o al archivo\n" + ficheros +
            "temp.tmp\n";
        QVERIFY2(texto.startsWith(inicio), qPrintable(texto));
        if (soloLectura) {
            QVERIFY2(
                texto.contains("No se puede crear un fichero en su carpeta: el sistema de ficheros es de "
                               "solo lectura."),
                qPrintable(texto));
            QVERIFY2(texto.endsWith("\n" + AvisoCarpetaSoloLectura), qPrintable(texto));
            QVERIFY(AvisoCarpetaSoloLectura.contains("--carpeta"));
        } else {
            QVERIFY2(texto.endsWith("Error al escribir: el fichero supera el tamaño máximo permitido."),
                     qPrintable(texto));
            QVERIFY(!QFile::exists(ficheros + "temp.tmp"));
        }
    }

    void leerLaCarpetaTrasUnFalloEsErrorDeAcceso()
    {
        // What a loader does with the "" that DescifraFichero returns after a failure.
        QTemporaryDir dir;
        try {
            LeeFicheroEntero(dir.path() + "/");
            QFAIL("no falló");
        } catch (const Fallo& f) {
            QCOMPARE(f.Numero(), fallos::ErrorAccesoRuta);
        }
    }
};

MARBEL_TEST_MAIN(TestFicheroCifrado)
#include "TestFicheroCifrado.moc"
