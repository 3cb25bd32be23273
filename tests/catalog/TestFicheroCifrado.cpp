#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <thread>

#include "CatalogoPrueba.h"
#include "Fallo.h"
#include "FallosCatalogo.h"
#include "FicheroCifrado.h"
#include "FicherosPrueba.h"
#include "LectorCatalogo.h"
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
    // The working files lying in a folder.
    static QStringList FicherosTrabajo(const QString& carpeta)
    {
        static const QRegularExpression nombre(QStringLiteral("^temp\\.\\d+\\.[0-9a-z]+\\.tmp$"));
        return QDir(carpeta)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .filter(nombre);
    }
    // What DescifraFichero left under `nombre`, which must be a new working file; removed after.
    static QByteArray LeeTrabajo(const QString& carpeta, const QString& nombre)
    {
        if (!QRegularExpression(QStringLiteral("^temp\\.\\d+\\.[0-9a-z]+\\.tmp$")).match(nombre).hasMatch())
            return "<nombre inesperado: " + nombre.toUtf8() + ">";
        const QFileInfo info(carpeta + nombre);
        if (info.isSymLink() || !info.isFile()) return "<no es un fichero>";
        const QByteArray datos = Lee(carpeta + nombre);
        QFile::remove(carpeta + nombre);
        return datos;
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
        const QString carpeta = cat.RutaFicheros();
        // Empty lines (CR LF, a bare LF, a trailing CR LF) give nothing; a line of blanks is kept.
        const QByteArray cifrado = pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("04Almería"))) +
                                   "\r\n\r\n" +
                                   pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("   "))) + "\r\n\n" +
                                   pagina_codigo::AWindows1252(CifraLinea(QStringLiteral("18Granada")));
        cat.EscribeBytes(QStringLiteral("F0002.enc"), cifrado);
        ServicioMensajesGuion mensajes;
        const QString primero = DescifraFichero(carpeta, QStringLiteral("F0002.enc"), mensajes);
        QVERIFY(mensajes.Mensajes().empty());
        // Each read has its own working file, named after this process.
        QVERIFY2(primero.startsWith(QStringLiteral("temp.%1.").arg(QCoreApplication::applicationPid())),
                 qPrintable(primero));
        const QString segundo = DescifraFichero(carpeta, QStringLiteral("F0005.enc"), mensajes);
        QVERIFY(segundo != primero);
        QCOMPARE(FicherosTrabajo(carpeta).size(), 2);
        QCOMPARE(LeeTrabajo(carpeta, primero),
                 pagina_codigo::AWindows1252(QStringLiteral("04Almería\r\n   \r\n18Granada\r\n")));
        QCOMPARE(LeeTrabajo(carpeta, segundo), QByteArray("A\r\nB\r\nC\r\n"));

        // An empty file gives an empty working file.
        cat.EscribeBytes(QStringLiteral("F0001.enc"), QByteArray());
        QCOMPARE(LeeTrabajo(carpeta, DescifraFichero(carpeta, QStringLiteral("F0001.enc"), mensajes)),
                 QByteArray());
        // Nobody else may read the plain catalog while it lies there.
        const QString otro = DescifraFichero(carpeta, QStringLiteral("F0005.enc"), mensajes);
        QCOMPARE(QFileInfo(carpeta + otro).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QFile::remove(carpeta + otro);
        QCOMPARE(FicherosTrabajo(carpeta), QStringList());
    }

    // Long lines are unscrambled several bytes at a time: every place of a line end or of a byte
    // that leaves 0-255 (0xFB-0xFF; 0xFA is the last that stays) must still be seen, and the text
    // handed back is the working file's as it would be read.
    void descifraFicheroLineasLargas_data()
    {
        QTest::addColumn<QByteArray>("cifrado");
        QTest::addColumn<QByteArray>("plano"); // the working file, when every line is valid
        QTest::addColumn<int>("lineaMala");    // or the line that fails
        const QByteArray finales[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
        QByteArray cifrado, plano;
        for (int largo = 1; largo <= 26; ++largo) {
            QByteArray linea;
            for (int i = 0; i < largo; ++i)
                linea += char(0x20 + (largo * 7 + i * 13) % 0xDA); // 0x20-0xF9
            linea[largo - 1] = char(0xFA);
            cifrado += linea + finales[largo % 4];
            for (char c : linea)
                plano += char(uchar(c) + kDesplazamientoCatalogo);
            plano += "\r\n";
        }
        cifrado.chop(finales[26 % 4].size());
        QTest::newRow("fines en cada posición, sin fin al final") << cifrado << plano << 0;
        // Long plain ASCII, with one letter of the upper half at every place of 40.
        QByteArray ascii, planoAscii;
        for (int pos = 0; pos < 40; ++pos) {
            QByteArray linea(40, char('a' - kDesplazamientoCatalogo + pos % 26));
            linea[pos] = char(0xE9 - kDesplazamientoCatalogo);
            ascii += linea + "\r\n";
            for (char c : linea)
                planoAscii += char(uchar(c) + kDesplazamientoCatalogo);
            planoAscii += "\r\n";
        }
        QTest::newRow("ASCII largo con una letra acentuada en cada posición") << ascii << planoAscii << 0;
        for (int pos : {0, 5, 7, 8, 9, 15, 16, 23}) {
            for (uchar malo : {uchar(0xFB), uchar(0xFF)}) {
                QByteArray dos = QByteArray(30, 'a') + "\r\n" + QByteArray(24, 'b') + "\n";
                dos[32 + pos] = char(malo);
                QTest::newRow(
                    qPrintable(QStringLiteral("byte %1 en la posición %2").arg(malo, 0, 16).arg(pos)))
                    << dos << QByteArray() << 2;
            }
        }
    }
    void descifraFicheroLineasLargas()
    {
        QFETCH(QByteArray, cifrado);
        QFETCH(QByteArray, plano);
        QFETCH(int, lineaMala);
        pruebas::CatalogoPrueba cat;
        cat.EscribeBytes(QStringLiteral("F0002.enc"), cifrado);
        ServicioMensajesGuion mensajes;
        LecturaTrabajo lectura;
        const QString trabajo =
            DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0002.enc"), mensajes, {}, &lectura);
        if (lineaMala > 0) {
            QCOMPARE(trabajo, QString());
            QCOMPARE(mensajes.Textos().size(), 1);
            QVERIFY2(mensajes.Textos().front().endsWith(QStringLiteral("\nLínea %1").arg(lineaMala)),
                     qPrintable(mensajes.Textos().front()));
            QCOMPARE(FicherosTrabajo(cat.RutaFicheros()), QStringList());
            return;
        }
        QVERIFY(mensajes.Mensajes().empty());
        QCOMPARE(LeeTrabajo(cat.RutaFicheros(), trabajo), plano);
        QCOMPARE(lectura.texto, pagina_codigo::DesdeWindows1252(plano));
        QCOMPARE(lectura.lineas, plano.count('\n'));
    }

    // A reader writes every file it reads into one working file of its own, and removes it when it
    // goes: after a whole load none is left.
    void laCargaNoDejaFicherosDeTrabajo()
    {
        pruebas::CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        {
            LectorCatalogo lector(cat.RutaFicheros(), mensajes);
            RecordsetPtr grupos, localidades;
            lector.CargaGrupos(grupos);
            lector.CargaLocalidades(localidades);
            QCOMPARE(grupos->RecordCount(), 3);
            QVERIFY(localidades->RecordCount() > 0);
            QCOMPARE(FicherosTrabajo(cat.RutaFicheros()).size(), 1);
        }
        QCOMPARE(FicherosTrabajo(cat.RutaFicheros()), QStringList());
        QVERIFY(mensajes.Mensajes().empty());
    }

    // A reader of many files keeps one working file: each file read empties it first, so a short
    // table read after a long one leaves nothing of the long one behind, and the file goes with
    // its owner.
    void unFicheroDeTrabajoPorLector()
    {
        pruebas::CatalogoPrueba cat;
        const QString carpeta = cat.RutaFicheros();
        QStringList lineas;
        for (int i = 0; i < 20; ++i)
            lineas << QStringLiteral("%1Localidad número %1").arg(i, 5, 10, QChar(u'0'));
        cat.Escribe(QStringLiteral("F0003.enc"), lineas);
        ServicioMensajesGuion mensajes;
        {
            FicheroTrabajo trabajo(carpeta);
            LecturaTrabajo lectura;
            const QString largo =
                DescifraFichero(carpeta, QStringLiteral("F0003.enc"), mensajes, {}, &lectura, true, &trabajo);
            QVERIFY(!largo.isEmpty());
            QVERIFY(Lee(carpeta + largo).size() > 100);
            const QString corto =
                DescifraFichero(carpeta, QStringLiteral("F0005.enc"), mensajes, {}, &lectura, true, &trabajo);
            QCOMPARE(corto, largo);
            QCOMPARE(FicherosTrabajo(carpeta), QStringList{corto});
            QCOMPARE(Lee(carpeta + corto), QByteArray("A\r\nB\r\nC\r\n"));
            QCOMPARE(lectura.texto, QStringLiteral("A\r\nB\r\nC\r\n"));
            QCOMPARE(QFileInfo(carpeta + corto).permissions() &
                         (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
            // A file that cannot be read leaves the working file as it was, for the next read.
            QCOMPARE(
                DescifraFichero(carpeta, QStringLiteral("F9999.enc"), mensajes, {}, &lectura, true, &trabajo),
                QString());
            QCOMPARE(
                DescifraFichero(carpeta, QStringLiteral("F0005.enc"), mensajes, {}, &lectura, true, &trabajo),
                corto);
        }
        QCOMPARE(FicherosTrabajo(carpeta), QStringList());
        QCOMPARE(mensajes.Mensajes().size(), size_t(1)); // the missing file's
    }

    // Loads that run at the same time in one working folder (two windows, two support commands)
    // each read their own table, never the one the other has just unscrambled.
    void dosCargasALaVezLeenCadaUnaLaSuya()
    {
        pruebas::CatalogoPrueba uno, otro;
        otro.Escribe(QStringLiteral("F0005.enc"), {"X", "Y", "Z", "W"});
        QTemporaryDir trabajo;
        const QString carpetaTrabajo = trabajo.path() + "/";
        const auto carga = [&](const pruebas::CatalogoPrueba& cat, QStringList& leidos) {
            ServicioMensajesGuion mensajes;
            for (int i = 0; i < 200; ++i) {
                LectorCatalogo lector(cat.RutaFicheros(), mensajes, carpetaTrabajo);
                RecordsetPtr grupos;
                try {
                    lector.CargaGrupos(grupos);
                } catch (const Fallo& f) {
                    leidos << f.Descripcion();
                    return;
                }
                QStringList codigos;
                for (grupos->MoveFirst(); !grupos->Eof(); grupos->MoveNext())
                    codigos << grupos->Text(0);
                const QString tabla = codigos.join(u',');
                if (!leidos.contains(tabla)) leidos << tabla;
            }
            leidos << mensajes.Textos();
        };
        QStringList deUno, deOtro;
        std::thread a([&] { carga(uno, deUno); });
        std::thread b([&] { carga(otro, deOtro); });
        a.join();
        b.join();
        QCOMPARE(deUno, QStringList{"A,B,C"});
        QCOMPARE(deOtro, QStringList{"X,Y,Z,W"});
        QCOMPARE(FicherosTrabajo(carpetaTrabajo), QStringList());
    }

    void descifraFicheroInformaDelFalloYDevuelveVacio_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("mensaje");
        // "{}" stands for the catalog folder. The message names the file on a line of its own.
        QTest::newRow("fichero que falta")
            << false
            << QStringLiteral("Se ha producido el siguiente error 53-No se ha encontrado el archivo\n"
                              "{}F0015.enc");
        QTest::newRow("código que sale de 0-255 en la segunda línea")
            << true
            << QStringLiteral("Se ha producido el siguiente error 5-Llamada a procedimiento o argumento no "
                              "válido\n{}F0015.enc\nLínea 2");
    }
    void descifraFicheroInformaDelFalloYDevuelveVacio()
    {
        QFETCH(bool, existe);
        QFETCH(QString, mensaje);
        pruebas::CatalogoPrueba cat;
        // The working file of earlier versions, which no read uses any more: left as it is.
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
        // A failed read leaves no working file, not even its first lines.
        QCOMPARE(FicherosTrabajo(cat.RutaFicheros()), QStringList());
        QCOMPARE(Lee(cat.RutaFicheros() + "temp.tmp"), QByteArray("previo\r\n"));
    }

    // A catalog file larger than any catalog has is refused before a byte is read: an 8 GB file
    // took the tool's memory until it ended with an uncaught exception and left its working
    // file; a gigabyte of zeros was read whole. The message names the file and both sizes.
    void ficheroDemasiadoGrandeNoSeLee_data()
    {
        QTest::addColumn<qint64>("tamano");
        QTest::addColumn<QString>("detalle");
        QTest::newRow("un byte más de lo que se admite")
            << kTamanoMaximoCatalogo + 1
            << "Ocupa 67.108.865 bytes y como mucho se admiten 67.108.864: no es un fichero del catálogo, o está "
               "dañado.";
        QTest::newRow("1 GB de ceros") << (qint64(1) << 30)
                                       << "Ocupa 1,0 GB y como mucho se admiten 64,0 MB: no es un fichero del catálogo";
        QTest::newRow("8 GB") << (qint64(8) << 30) << "Ocupa 8,0 GB y como mucho se admiten 64,0 MB";
    }
    void ficheroDemasiadoGrandeNoSeLee()
    {
        QFETCH(qint64, tamano);
        QFETCH(QString, detalle);
        pruebas::CatalogoPrueba cat;
        QVERIFY(pruebas::CreaFicheroDisperso(cat.RutaFicheros() + "F0009.enc", tamano));
        ServicioMensajesGuion mensajes;
        {
            FicheroTrabajo trabajo(cat.RutaFicheros());
            LecturaTrabajo lectura;
            QCOMPARE(DescifraFichero(cat.RutaFicheros(), QStringLiteral("F0009.enc"), mensajes, {}, &lectura, true,
                                     &trabajo),
                     QString());
            QCOMPARE(FicherosTrabajo(cat.RutaFicheros()), QStringList());
        }
        const QStringList textos = mensajes.Textos();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos.front().startsWith("Se ha producido el siguiente error 321-Formato de archivo no válido\n" +
                                           cat.RutaFicheros() + "F0009.enc\n" + detalle),
                 qPrintable(textos.front()));
        QCOMPARE(FicherosTrabajo(cat.RutaFicheros()), QStringList());
    }

    // Up to its limit a file is read; one byte more is refused unread (the limit is the caller's).
    void leeFicheroEnteroHastaSuLimite_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("numero"); // of the failure; 0: read
        QTest::newRow("vacío") << 0 << 0;
        QTest::newRow("en el límite") << 10 << 0;
        QTest::newRow("un byte más") << 11 << int(fallos::FormatoNoValido);
    }
    void leeFicheroEnteroHastaSuLimite()
    {
        QFETCH(int, bytes);
        QFETCH(int, numero);
        QTemporaryDir dir;
        const QString ruta = dir.filePath("F0005.enc");
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'A'));
        f.close();
        try {
            QCOMPARE(LeeFicheroEntero(ruta, 10), QByteArray(bytes, 'A'));
            QCOMPARE(numero, 0);
        } catch (const Fallo& fallo) {
            QCOMPARE(fallo.Numero(), numero);
            QCOMPARE(LineasDeFichero(fallo),
                     "\n" + ruta + "\nOcupa 11 bytes y como mucho se admiten 10 bytes: no es un fichero del "
                                  "catálogo, o está dañado.");
        }
    }

    void elFicheroDeTrabajoNoSeEscribeAtraves_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::newRow("enlace a usuarios.xml") << "enlace";
        QTest::newRow("enlace a un fichero que no existe") << "colgante";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("carpeta") << "carpeta";
    }
    void elFicheroDeTrabajoNoSeEscribeAtraves()
    {
        // Whatever is put under the old working file's name (a link, which would turn the load
        // into a write over the file it points to; a FIFO, which would hold it for ever; a folder)
        // neither redirects nor stops the load: each read makes its own new file.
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
        else if (clase == "colgante")
            QVERIFY(QFile::link("../nuevo.xml", trabajo));
        else if (clase == "fifo")
            QVERIFY(pruebas::CreaFifo(trabajo));
        else
            QVERIFY(QDir().mkdir(trabajo));
        pruebas::GuardaFifo guarda(trabajo);
        const QFileInfo antes(trabajo);

        ServicioMensajesGuion mensajes;
        RecordsetPtr grupos;
        LectorCatalogo(cat.RutaFicheros(), mensajes).CargaGrupos(grupos);
        QVERIFY(mensajes.Mensajes().empty());
        QCOMPARE(grupos->RecordCount(), 3);
        QCOMPARE(Lee(usuarios), contenido);
        QVERIFY(!QFile::exists(cat.Carpeta() + "/nuevo.xml"));
        // What was planted is still there as it was.
        const QFileInfo despues(trabajo);
        QCOMPARE(despues.isSymLink(), antes.isSymLink());
        QCOMPARE(despues.isDir(), antes.isDir());
        QCOMPARE(FicherosTrabajo(cat.RutaFicheros()), QStringList());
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
        // The message names the working file it could not make or fill.
        const QRegularExpression inicio(
            "^Se ha producido el siguiente error 75-Error de acceso a la ruta o al archivo\n" +
            QRegularExpression::escape(ficheros) + "temp\\.\\d+\\.[0-9a-z]+\\.tmp\n");
        QVERIFY2(inicio.match(texto).hasMatch(), qPrintable(texto));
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
        }
        // The half-written file is gone.
        QCOMPARE(FicherosTrabajo(ficheros), QStringList());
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
