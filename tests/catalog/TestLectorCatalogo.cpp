/*
 * Tests LectorCatalogo, which reads fixed-column catalog files from a folder into recordsets. Each
 * test makes a fresh CatalogoPrueba, rewrites or deletes files in it, and builds a LectorCatalogo
 * on that folder with a ServicioMensajesGuion that records the messages the reader would show. It
 * then calls one loader and checks the rows through Fila and Columna, along with the recorded
 * messages. CargadorDe maps a file name to the call that loads it, so the data-driven tests only
 * need to name files. Unreadable files surface in one of two ways: as a thrown Fallo whose number,
 * description and LineasDeFichero text are compared, or, for CargaConvocatorias, as a false return
 * plus recorded messages.
 */
#include <QDir>
#include <QTest>
#include <functional>

#include "CatalogoPrueba.h"
#include "Fallo.h"
#include "FallosCatalogo.h"
#include "LectorCatalogo.h"
#include "ServicioMensajes.h"
#include "TablasCatalogo.h"
#include "TestMain.h"

using namespace marbel;
using pruebas::CatalogoPrueba;
using pruebas::Linea;

namespace {

// The current row as "Campo=valor", every field in declared order.
QStringList Fila(const Recordset& rs)
{
    QStringList fila;
    // Reads only the record under the cursor, so callers move onto a row first (MoveFirst,
    // MoveNext) as every test here does.
    for (int i = 0; i < rs.FieldCount(); ++i)
        fila << rs.FieldName(i) + u'=' + rs.Text(i);
    return fila;
}

// Lists one field down all rows, working on a clone so the cursor of the recordset under test is
// not moved.
QStringList Columna(const RecordsetPtr& rs, const QString& campo)
{
    QStringList valores;
    auto c = rs->Clone();
    // The clone is given the same Sort explicitly, so the list follows the order being checked,
    // e.g. "Localidad ASC" in localidadesQuedanOrdenadasPorNombre.
    c->SetSort(rs->Sort());
    // MoveFirst is skipped on an empty table; the loop then relies on Eof to add nothing and
    // return an empty list.
    if (c->RecordCount() > 0) c->MoveFirst();
    for (; !c->Eof(); c->MoveNext())
        valores << c->Text(campo);
    return valores;
}

// What DescifraFichero shows for a missing catalog file of `cat`.
QString Mensaje53(const CatalogoPrueba& cat, const QString& fichero)
{
    // The folder path and file name are joined directly, the same way the other path checks in
    // this file build them.
    return QStringLiteral("Se ha producido el siguiente error 53-No se ha encontrado el archivo\n") +
           cat.RutaFicheros() + fichero;
}

} // namespace

// Each slot gets its own CatalogoPrueba and reader, so no file written or deleted by one test is
// seen by another.
class TestLectorCatalogo : public QObject
{
    Q_OBJECT

    using Cargador = std::function<void(LectorCatalogo&, RecordsetPtr&)>;
    // Unknown names return an empty std::function, which throws std::bad_function_call if called.
    // Every data row in this file uses one of the eleven names handled here.
    static Cargador CargadorDe(const QString& tabla)
    {
        // The Rellena* loaders fill a recordset already built by the matching Crea* function, so
        // these lambdas create it first. The Carga* loaders are handed a null pointer, and the
        // tests dereference the pointer afterwards.
        if (tabla == u"F0001.enc")
            return [](LectorCatalogo& l, RecordsetPtr& rs) {
                CreaRsProvincias(rs);
                l.RellenaProvincias(QStringLiteral("F0001.enc"), rs);
            };
        if (tabla == u"F0003.enc") return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaLocalidades(rs); };
        if (tabla == u"F0004.enc") return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaCuerpos(rs); };
        if (tabla == u"F0005.enc") return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaGrupos(rs); };
        if (tabla == u"F0006.enc") return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaConsejerias(rs); };
        if (tabla == u"F0007.enc")
            return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaPlazasGrupos(rs); };
        if (tabla == u"F0008.enc")
            return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaPlazasCuerpos(rs); };
        if (tabla == u"F0013.enc")
            return [](LectorCatalogo& l, RecordsetPtr& rs) {
                CreaRsZonas(rs);
                l.RellenaZonas(QStringLiteral("F0013.enc"), rs);
            };
        if (tabla == u"F0014.enc")
            return [](LectorCatalogo& l, RecordsetPtr& rs) {
                CreaRsAreas(rs);
                l.RellenaAreas(QStringLiteral("F0014.enc"), rs);
            };
        if (tabla == u"F0015.enc") return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaSituaciones(rs); };
        if (tabla == u"F0016.enc")
            return [](LectorCatalogo& l, RecordsetPtr& rs) { l.CargaInstituciones(rs); };
        return {};
    }

private Q_SLOTS:
    // Each row is one file name, one line written as that file's only content, and the expected
    // fields of the single resulting row in declared field order.
    void cadaFicheroLlenaSusCamposPorColumnas_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QStringList>("fila");

        QTest::newRow("provincia") << "F0001.enc"
                                   << "04Almería" << QStringList{"CodProvincia=04", "Provincia=Almería"};
        // A column ends at its width even when the next one follows without a blank. (A line that
        // runs past the file's last column is not one of its lines: ficheroQueNoEsElDeSuTabla.)
        QTest::newRow("institución cortada a 49")
            << "F0006.enc"
            << "001" + QString(48, u'x') + "y01      04"
            << QStringList{"CodConsejeria=001", "Consejeria=" + QString(48, u'x') + "y", "CodArea=01",
                           "CodProvincia=04"};
        // Field order is not file order: "04013Almería" puts province 04 in columns 1–2 and
        // locality 013 in 3–5, yet CodProvincia is listed last.
        QTest::newRow("localidad: código tras la provincia")
            << "F0003.enc"
            << "04013Almería" << QStringList{"CodLocalidad=013", "Localidad=Almería", "CodProvincia=04"};
        // Grupo is not read from its own column; it is the first character of CodCuerpo, so
        // "B20002" gives Grupo=B.
        QTest::newRow("cuerpo: el grupo es su primer carácter")
            << "F0004.enc"
            << "B20002Enfermería" << QStringList{"CodCuerpo=B20002", "DescCuerpo=Enfermería", "Grupo=B"};
        // CodCuerpo spans columns 1–6 and DescCuerpo starts at 7, so "A100" padded with two blanks
        // is trimmed to A100.
        QTest::newRow("cuerpo de código corto")
            << "F0004.enc"
            << "A100  Farmacia" << QStringList{"CodCuerpo=A100", "DescCuerpo=Farmacia", "Grupo=A"};
        QTest::newRow("grupo") << "F0005.enc"
                               << "C" << QStringList{"Grupo=C"};
        // Each pair passed to Linea is a start column and its text. Consejería columns start at 1,
        // 4, 53 and 61, matching the "columnas 61 a 62" reported for CodProvincia further down.
        QTest::newRow("consejería") << "F0006.enc"
                                    << Linea({{1, "001"}, {4, "Consejería de Salud"}, {53, "01"}, {61, "04"}})
                                    << QStringList{"CodConsejeria=001", "Consejeria=Consejería de Salud",
                                                   "CodArea=01", "CodProvincia=04"};
        QTest::newRow("plaza de grupo") << "F0007.enc"
                                        << "00002B" << QStringList{"CodPlaza=00002", "CodGrupo=B"};
        // The two fields overlap. CodPlaza takes columns 1–7 ("00001A1") and CodCuerpo takes 6–11
        // ("A10001"), so columns 6 and 7 feed both.
        QTest::newRow("plaza de cuerpo: columnas 6 y 7 en los dos campos")
            << "F0008.enc"
            << "00001A10001" << QStringList{"CodPlaza=00001A1", "CodCuerpo=A10001"};
        // With blanks in the shared columns, "00009  " trims to 00009 and "  A100" trims to A100.
        QTest::newRow("plaza de cuerpo de código corto")
            << "F0008.enc"
            << "00009  A100" << QStringList{"CodPlaza=00009", "CodCuerpo=A100"};
        // The zone line holds CodArea in 1–2, CodZona in 3–4, Zona from 5, CodProvincia in 55–56
        // and CodInstitucion in 57–59.
        QTest::newRow("zona") << "F0013.enc"
                              << Linea({{1, "01"}, {3, "07"}, {5, "Poniente"}, {55, "04"}, {57, "003"}})
                              << QStringList{"CodZona=07", "Zona=Poniente", "CodArea=01", "CodProvincia=04",
                                             "CodInstitucion=003"};
        QTest::newRow("área") << "F0014.enc"
                              << "0104Distrito Almería"
                              << QStringList{"CodArea=01", "Area=Distrito Almería", "CodProvincia=04"};
        QTest::newRow("situación") << "F0015.enc"
                                   << "02SExcedencia voluntaria"
                                   << QStringList{"CodSituacion=02", "Situacion=Excedencia voluntaria",
                                                  "esOtras=S"};
        // Nine characters in total: two for CodInstitucion and seven for CodLocalidad. That is the
        // "como mucho 9" limit used by a refusal case below.
        QTest::newRow("institución") << "F0016.enc"
                                     << "010401300"
                                     << QStringList{"CodInstitucion=01", "CodLocalidad=0401300"};
        // Short lines, blanks and lines ending inside a column.
        QTest::newRow("línea más corta que las columnas")
            << "F0015.enc"
            << "01" << QStringList{"CodSituacion=01", "Situacion=", "esOtras="};
        // Blanks are trimmed per field. The first field, " 1", becomes "1", column 3 gives N, and
        // the rest trims to "Servicio".
        QTest::newRow("línea que acaba dentro de una columna, con blancos")
            << "F0015.enc"
            << " 1N  Servicio  " << QStringList{"CodSituacion=1", "Situacion=Servicio", "esOtras=N"};
        // A line of blanks still yields one row, with every field empty.
        QTest::newRow("línea de blancos")
            << "F0004.enc"
            << "          " << QStringList{"CodCuerpo=", "DescCuerpo=", "Grupo="};
        // Only blanks are trimmed: a tab is kept as the field's value.
        QTest::newRow("solo se quitan blancos") << "F0005.enc"
                                                << "\t" << QStringList{"Grupo=\t"};
        // A line padded with blanks past the file's single column still loads, unlike the
        // 25-character F0004 line that is refused for F0005 in ficheroQueNoEsElDeSuTabla.
        QTest::newRow("blancos tras la última columna") << "F0005.enc"
                                                        << "B          " << QStringList{"Grupo=B"};
    }
    void cadaFicheroLlenaSusCamposPorColumnas()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, linea);
        QFETCH(QStringList, fila);
        CatalogoPrueba cat;
        cat.Escribe(fichero, {linea});
        ServicioMensajesGuion mensajes;
        LectorCatalogo lector(cat.RutaFicheros(), mensajes);
        RecordsetPtr rs;
        // No message may be recorded and exactly one row must result: a line that fits its columns
        // is never reported.
        CargadorDe(fichero)(lector, rs);
        QVERIFY(mensajes.Mensajes().empty());
        QCOMPARE(rs->RecordCount(), 1);
        rs->MoveFirst();
        QCOMPARE(Fila(*rs), fila);
    }

    // A file is told by its lines: another catalog file put in its place (they have no header), a
    // foreign file or one cut short is refused naming it and the line that gives it away, and
    // adds no row. Loaded, each of these gave a table of empty or jumbled fields without a word.
    void ficheroQueNoEsElDeSuTabla_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("motivo"); // "" when it loads
        // The minimal lines of every fixture file are reused, so one file's genuine content can be
        // written under another file's name.
        const QMap<QString, QStringList> m = CatalogoPrueba::LineasMinimas();
        // The quoted line is cut short and ends with "…", while the length reported, 188, is that
        // of the whole line.
        QTest::newRow("F0008 con las líneas de F0009")
            << "F0008.enc" << m["F0009.enc"]
            << "Su línea 1 («00001A1Médico de EBAP Consejería de Salu…») tiene 188 caracteres, y las de este "
               "fichero tienen como mucho 11. No es el fichero de las plazas de cada cuerpo del catálogo, o está "
               "dañado.";
        QTest::newRow("F0005 con las líneas de F0004")
            << "F0005.enc" << m["F0004.enc"]
            << "Su línea 1 («A10001Medicina de Familia») tiene 25 caracteres, y las de este fichero tienen como "
               "mucho 1. No es el fichero de los grupos del catálogo, o está dañado.";
        // F0011's line "00001" is short enough for F0007, but it lacks the column 6 that CodGrupo
        // needs, so a missing column is refused too.
        QTest::newRow("F0007 con las líneas de F0011")
            << "F0007.enc" << m["F0011.enc"] << "Su línea 1 («00001») no tiene CodGrupo (columnas 6 a 6).";
        QTest::newRow("F0016 con las líneas de F0008")
            << "F0016.enc" << m["F0008.enc"] << "tiene 11 caracteres, y las de este fichero tienen como mucho 9.";
        QTest::newRow("F0013 con las líneas de F0014")
            << "F0013.enc" << m["F0014.enc"] << "Su línea 1 («0104Distrito Almería») no tiene CodProvincia "
                                                "(columnas 55 a 56). No es el fichero de las zonas básicas de salud";
        QTest::newRow("F0014 con las líneas de F0013")
            << "F0014.enc" << m["F0013.enc"] << "tiene 59 caracteres, y las de este fichero tienen como mucho 54.";
        QTest::newRow("F0004 con las líneas de F0005")
            << "F0004.enc" << m["F0005.enc"] << "Su línea 1 («A») no tiene DescCuerpo (columnas 7 a 106).";
        QTest::newRow("F0003 cortado") << "F0003.enc" << QStringList{"04001Abla", "04013Almería", "0401"}
                                       << "Su línea 3 («0401») no tiene Localidad (columnas 6 a 65).";
        QTest::newRow("F0006 sin provincia")
            << "F0006.enc" << QStringList{Linea({{1, "001"}, {4, "Consejería de Salud"}})}
            << "no tiene CodProvincia (columnas 61 a 62)";
        QTest::newRow("F0001 con una línea más larga que las suyas")
            << "F0001.enc" << QStringList{"04Almería", "29Provincia de nombre larguísimo"}
            << "Su línea 2 («29Provincia de nombre larguísimo») tiene 32 caracteres, y las de este fichero tienen "
               "como mucho 22.";
        QTest::newRow("F0015 ajeno")
            << "F0015.enc"
            << QStringList{"# Catálogos de la muestra",
                           "Esta carpeta contiene, en texto legible, los dieciséis catálogos que Marbel lee cifrados"}
            << "Su línea 2 («Esta carpeta contiene, en texto legible,…») tiene 88 caracteres";
        // An empty file is refused for the tables that must have rows; the two link files at the
        // end of this list are the exceptions.
        QTest::newRow("F0004 vacío") << "F0004.enc" << QStringList{}
                                     << "No tiene ninguna línea. No es el fichero de los cuerpos del catálogo";
        QTest::newRow("F0003 vacío") << "F0003.enc" << QStringList{} << "No tiene ninguna línea.";
        // A catalog without posts has empty link files: that is no damage.
        QTest::newRow("F0007 vacío") << "F0007.enc" << QStringList{} << "";
        QTest::newRow("F0008 vacío") << "F0008.enc" << QStringList{} << "";
    }
    // The expected reason is a substring of LineasDeFichero, so a row may give only part of the
    // message.
    void ficheroQueNoEsElDeSuTabla()
    {
        QFETCH(QString, fichero);
        QFETCH(QStringList, lineas);
        QFETCH(QString, motivo);
        CatalogoPrueba cat;
        cat.Escribe(fichero, lineas);
        ServicioMensajesGuion mensajes;
        RecordsetPtr rs;
        {
            // The reader lives in its own block, so it is destroyed before the folder is searched
            // for leftover temp.* files.
            LectorCatalogo lector(cat.RutaFicheros(), mensajes);
            try {
                CargadorDe(fichero)(lector, rs);
                // Reaching this line means the loader returned normally, which only the two empty
                // link-file rows expect.
                QVERIFY2(motivo.isEmpty(), "se ha cargado");
            } catch (const Fallo& f) {
                // On an unexpected throw, the failure output shows the description followed by the
                // file lines.
                QVERIFY2(!motivo.isEmpty(), qPrintable(f.Descripcion() + LineasDeFichero(f)));
                QCOMPARE(f.Numero(), fallos::FormatoNoValido);
                QCOMPARE(f.Descripcion(), QStringLiteral("Formato de archivo no válido"));
                const QString lineasFichero = LineasDeFichero(f);
                // LineasDeFichero begins with a newline and the full path of the file, then a
                // newline before the reason.
                QVERIFY2(lineasFichero.startsWith("\n" + cat.RutaFicheros() + fichero + "\n"),
                         qPrintable(lineasFichero));
                QVERIFY2(lineasFichero.contains(motivo), qPrintable(lineasFichero));
            }
        }
        // The file was read whole: nothing was said of it until the loader, which adds no row.
        QVERIFY(mensajes.Mensajes().empty());
        // Even after a throw the table exists and is empty, so the loader creates it before
        // reading.
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 0);
        QCOMPARE(QDir(cat.RutaFicheros()).entryList({"temp.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Builds raw bytes by hand: a leading CRLF, then each line enciphered with CifraLinea,
    // converted with pagina_codigo::AWindows1252, and followed by a blank line.
    void unaFilaPorLineaNoVaciaEnOrden()
    {
        CatalogoPrueba cat;
        QByteArray bytes = "\r\n";
        for (const QString& l : cat.Lineas("F0004.enc"))
            bytes += pagina_codigo::AWindows1252(CifraLinea(l)) + "\r\n\r\n";
        cat.EscribeBytes("F0004.enc", bytes);
        ServicioMensajesGuion mensajes;
        RecordsetPtr rs;
        LectorCatalogo(cat.RutaFicheros(), mensajes).CargaCuerpos(rs);
        // The blank lines add no rows. Rows keep file order, so A100 comes after X00003, and group
        // X bodies are loaded like any other.
        QCOMPARE(Columna(rs, "CodCuerpo"), (QStringList{"A10001", "B20002", "X00003", "A100", "C30005"}));
    }

    void localidadesQuedanOrdenadasPorNombre()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        RecordsetPtr rs;
        LectorCatalogo(cat.RutaFicheros(), mensajes).CargaLocalidades(rs);
        // simplified() is applied before comparing, so the spacing inside the Sort text does not
        // matter.
        QCOMPARE(rs->Sort().simplified(), QStringLiteral("Localidad ASC"));
        QCOMPARE(Columna(rs, "Localidad"), (QStringList{"Abla", "Abrucena", "Almería", "Granada"}));
    }

    void ficheroQueFaltaDejaLaTablaCreadaYFallaAlLeer()
    {
        CatalogoPrueba cat;
        // Deleting the file makes the reader report error 53 as a message and then throw.
        cat.Borra("F0003.enc");
        ServicioMensajesGuion mensajes;
        RecordsetPtr rs;
        try {
            LectorCatalogo(cat.RutaFicheros(), mensajes).CargaLocalidades(rs);
            QFAIL("no falló");
        } catch (const Fallo& f) {
            // Reading fails as opening the folder itself does after DescifraFichero gave "", and
            // names the catalog file.
            QCOMPARE(f.Numero(), fallos::ErrorAccesoRuta);
            // ErrorAccesoRuta is thrown here rather than FormatoNoValido, and the file lines hold
            // only the path, with no reason line.
            QCOMPARE(LineasDeFichero(f), "\n" + cat.RutaFicheros() + "F0003.enc");
        }
        // The missing file produces exactly one message, the error-53 text for this file.
        QCOMPARE(mensajes.Textos(), QStringList{Mensaje53(cat, "F0003.enc")});
        QVERIFY(rs);
        // As with a malformed file, the table is left created and empty.
        QCOMPARE(rs->RecordCount(), 0);
    }

    // CargaConvocatorias reports through its bool result and through messages, and it fills Area
    // by looking up each row's CodArea in the areas table.
    void convocatoriasConSusColumnasYElAreaBuscada()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        LectorCatalogo lector(cat.RutaFicheros(), mensajes);
        RecordsetPtr areas, conv;
        CreaRsAreas(areas);
        lector.RellenaAreas("F0014.enc", areas);
        // Areas must be loaded first, since they are the lookup table for the Area field.
        QVERIFY(lector.CargaConvocatorias("F0009.enc", conv, areas));
        QVERIFY(mensajes.Mensajes().empty());
        QCOMPARE(conv->RecordCount(), 4);
        conv->MoveFirst();
        QCOMPARE(Fila(*conv),
                 (QStringList{"CodConvocatoria=00001A1", "NomConvocatoria=Médico de EBAP",
                              "Consejeria=Consejería de Salud", "Localidad=Abla", "CodConsejeria=010",
                              "CodLocalidad=0400100", "CodProvincia=04", "CodArea=01", "CodZona=0101",
                              "Area=Distrito Almería", "Demarcacion=D1"}));
        conv->MoveNext();
        // The second call has CodArea 02, which resolves to the second area loaded from F0014.
        QCOMPARE(conv->Text("Area"), QStringLiteral("Área Sur de Granada"));
        // Area 77 is not in rsAreas: Area stays empty, and that is no failure.
        conv->MoveNext();
        QCOMPARE(conv->Text("CodArea"), QStringLiteral("77"));
        QCOMPARE(conv->Text("Area"), QString());
        // The lookups leave rsAreas unfiltered.
        QCOMPARE(areas->Filter(), QVariant(0));
        // Both areas are still visible, so the lookups did not remove rows.
        QCOMPARE(areas->RecordCount(), 2);
    }

    void convocatoriasQueFallanPidenTerminarElPrograma_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("textos");
        // A missing file gives two messages: the error-53 text, then the generic plazas message.
        QTest::newRow("fichero que falta") << "falta" << QStringList{"{53}", "error al cargar plazas"};
        // With a null areas table nothing about the file is reported, only the generic message.
        QTest::newRow("sin tabla de áreas") << "sinAreas" << QStringList{"error al cargar plazas"};
        // Read whole but not a call file: nothing has named it yet, so this message does.
        QTest::newRow("con las líneas de F0008")
            << "F0008" << QStringList{"error al cargar plazas\n{f}F0010.enc\nSu línea 1 («00001A10001») no tiene "
                                      "CodLocalidad (columnas 163 a 169). No es el fichero de las plazas de una "
                                      "convocatoria del catálogo, o está dañado."};
    }
    // Unlike the table loaders, a failure here is returned as false rather than thrown. The last
    // message is checked to carry no icon, only an Aceptar button, and the program title.
    void convocatoriasQueFallanPidenTerminarElPrograma()
    {
        QFETCH(QString, caso);
        QFETCH(QStringList, textos);
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        LectorCatalogo lector(cat.RutaFicheros(), mensajes);
        RecordsetPtr areas, conv;
        if (caso != u"sinAreas") {
            CreaRsAreas(areas);
            lector.RellenaAreas("F0014.enc", areas);
        }
        if (caso == u"falta") cat.Borra("F0010.enc");
        if (caso == u"F0008") cat.Escribe("F0010.enc", cat.Lineas("F0008.enc"));
        QVERIFY(!lector.CargaConvocatorias("F0010.enc", conv, areas));
        // The placeholders stand in for the fixture folder, which is only known at run time.
        textos.replaceInStrings("{53}", Mensaje53(cat, "F0010.enc"));
        textos.replaceInStrings("{f}", cat.RutaFicheros());
        QCOMPARE(mensajes.Textos(), textos);
        const auto& ultimo = mensajes.Mensajes().back();
        QCOMPARE(ultimo.icono, ServicioMensajes::Icono::Ninguno);
        QCOMPARE(ultimo.botones, ServicioMensajes::Botones::Aceptar);
        QCOMPARE(ultimo.titulo, ServicioMensajes::TituloPrograma);
    }

    // Loads F0013 twice, into the two zone tables. The checks show that zonas fills province and
    // institution, while zonas2 leaves them empty and declares CodInstitucion with size 2 instead
    // of 3.
    void zonasDesdeLaPagina850()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        LectorCatalogo lector(cat.RutaFicheros(), mensajes);
        RecordsetPtr zonas, zonas2;
        CreaRsZonas(zonas);
        CreaRsZonas2(zonas2);
        lector.RellenaZonas("F0013.enc", zonas);
        lector.RellenaZonas2("F0013.enc", zonas2);
        // Both readings must produce the expected accented names, including Ñ.
        QCOMPARE(Columna(zonas2, "Zona"), (QStringList{"Almería Centro", "Alpujarra Ñ"}));
        // Both tables read the names as they are meant: they are shown and printed.
        QCOMPARE(Columna(zonas, "Zona"), (QStringList{"Almería Centro", "Alpujarra Ñ"}));
        QCOMPARE(Columna(zonas, "CodProvincia"), (QStringList{"04", "18"}));
        QCOMPARE(Columna(zonas, "CodInstitucion"), (QStringList{"001", "002"}));
        QCOMPARE(Columna(zonas2, "CodZona"), (QStringList{"01", "02"}));
        QCOMPARE(Columna(zonas2, "CodArea"), (QStringList{"01", "02"}));
        QCOMPARE(Columna(zonas2, "CodProvincia"), (QStringList{"", ""}));
        QCOMPARE(Columna(zonas2, "CodInstitucion"), (QStringList{"", ""}));
        QCOMPARE(zonas->FieldSize(zonas->FieldIndex("CodInstitucion")), 3);
        QCOMPARE(zonas2->FieldSize(zonas2->FieldIndex("CodInstitucion")), 2);
    }

    // The type letter picks which offer table is built. Each row gives the expected codes and
    // names in table order.
    void creaRsOfertaSegunElTipo_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QStringList>("nombres");
        QTest::newRow("R") << "R" << QStringList{"00009"} << QStringList{"Farmacéutico A4 (R)"};
        QTest::newRow("r como R") << "r" << QStringList{"00009"} << QStringList{"Farmacéutico A4 (R)"};
        // Codes not in the reference keep only their code (00001 is 00001A1 in the calls).
        QTest::newRow("V") << "V" << QStringList{"00001", "00009", "00077"}
                           << QStringList{"", "Farmacéutico A4", ""};
        QTest::newRow("v como V") << "v" << QStringList{"00001", "00009", "00077"}
                                  << QStringList{"", "Farmacéutico A4", ""};
        // Any other letter, or an empty type, still creates the table with its ten fields but adds
        // no rows.
        QTest::newRow("otra letra") << "X" << QStringList{} << QStringList{};
        QTest::newRow("vacío") << "" << QStringList{} << QStringList{};
    }
    void creaRsOfertaSegunElTipo()
    {
        QFETCH(QString, tipo);
        QFETCH(QStringList, codigos);
        QFETCH(QStringList, nombres);
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        LectorCatalogo lector(cat.RutaFicheros(), mensajes);
        Catalogo c;
        CreaRsAreas(c.rsAreas);
        lector.RellenaAreas("F0014.enc", c.rsAreas);
        QVERIFY(lector.CargaConvocatorias("F0009.enc", c.rsConvocatorias9, c.rsAreas));
        QVERIFY(lector.CargaConvocatorias("F0010.enc", c.rsConvocatorias10, c.rsAreas));
        RecordsetPtr oferta;
        lector.CreaRsOferta(tipo, oferta, c);
        QVERIFY(mensajes.Mensajes().empty());
        // The offer table has ten fields and lacks Demarcacion, which the call tables have. This
        // holds for every type letter, including the ones that add no rows.
        QCOMPARE(oferta->FieldCount(), 10);
        QCOMPARE(oferta->FieldIndex("Demarcacion"), -1);
        QCOMPARE(Columna(oferta, "CodConvocatoria"), codigos);
        QCOMPARE(Columna(oferta, "NomConvocatoria"), nombres);
    }

    // Only F0010 is loaded here. The R offer 00009 takes its name, place, codes and Area from that
    // call.
    void ofertaCopiaLosDatosDeSuConvocatoria()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        LectorCatalogo lector(cat.RutaFicheros(), mensajes);
        Catalogo c;
        CreaRsAreas(c.rsAreas);
        lector.RellenaAreas("F0014.enc", c.rsAreas);
        QVERIFY(lector.CargaConvocatorias("F0010.enc", c.rsConvocatorias10, c.rsAreas));
        lector.CreaRsOferta("R", c.rsOfertaResultas, c);
        c.rsOfertaResultas->MoveFirst();
        QCOMPARE(Fila(*c.rsOfertaResultas),
                 (QStringList{"CodConvocatoria=00009", "NomConvocatoria=Farmacéutico A4 (R)",
                              "Consejeria=Consejería de Salud", "Localidad=Abrucena", "CodConsejeria=010",
                              "CodLocalidad=0400200", "CodProvincia=04", "CodArea=02", "CodZona=0201",
                              "Area=Área Sur de Granada"}));
    }

    // LeeTexto puts CRLF before every line and drops the final line ending, so an empty file gives
    // an empty string.
    void leeTextoAntepone_CR_LF_aCadaLinea_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("texto");
        QTest::newRow("dos líneas") << QByteArray("Convocatoria\r\nSanitarios Locales\r\n")
                                    << "\r\nConvocatoria\r\nSanitarios Locales";
        QTest::newRow("sin fin de línea final, con línea vacía")
            << QByteArray("Uno\r\n\r\nDos") << "\r\nUno\r\n\r\nDos";
        // The literal is split after \xED because "a" is a hex digit and would otherwise extend
        // the escape. The expected text shows the byte read as Windows-1252.
        QTest::newRow("Windows-1252") << QByteArray("Almer\xED"
                                                    "a")
                                      << "\r\nAlmería";
        QTest::newRow("vacío") << QByteArray() << "";
    }
    void leeTextoAntepone_CR_LF_aCadaLinea()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, texto);
        CatalogoPrueba cat;
        cat.EscribeBytes("FicheroTexto.txt", contenido);
        ServicioMensajesGuion mensajes;
        QCOMPARE(LectorCatalogo(cat.RutaFicheros(), mensajes).LeeTexto("FicheroTexto.txt"), texto);
    }

    // A missing text file throws a Fallo but records no message, unlike the catalog loaders, which
    // show error 53 first.
    void leeTextoSinFicheroFalla()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        QVERIFY_THROWS_EXCEPTION(Fallo, LectorCatalogo(cat.RutaFicheros(), mensajes).LeeTexto("NoHay.txt"));
        QVERIFY(mensajes.Mensajes().empty());
    }

    // Checks the field lists of three tables. Fields of type adBigInt are tagged ":entero" and all
    // other fields show their name alone.
    void tablasDeLaSolicitudConSusTipos()
    {
        RecordsetPtr sol, cursos, documentos;
        CreaRsSolicitud(sol);
        CreaRsCursos(cursos);
        CreaRsDocumentos(documentos);
        const auto tipos = [](const RecordsetPtr& rs) {
            QStringList t;
            for (int i = 0; i < rs->FieldCount(); ++i)
                t << rs->FieldName(i) +
                         (rs->FieldType(i) == Recordset::adBigInt ? QStringLiteral(":entero") : QString());
            return t;
        };
        QCOMPARE(tipos(sol), (QStringList{"IdSolicitud:entero", "Orden:entero", "CodConvocatoria",
                                          "NomConvocatoria", "Consejeria", "Localidad", "CodArea", "CodZona",
                                          "Area", "Zona", "Demarcacion"}));
        QCOMPARE(tipos(cursos),
                 (QStringList{"Curso", "NHoras:entero", "Ano:entero", "Centro", "IdCurso:entero"}));
        QCOMPARE(tipos(documentos),
                 (QStringList{"IdDocumento:entero", "Documento", "Horas", "Fecha", "Centro"}));
        // The solicitud table is created open and empty.
        QCOMPARE(sol->State(), int(Recordset::adStateOpen));
        QCOMPARE(sol->RecordCount(), 0);
    }
};

MARBEL_TEST_MAIN(TestLectorCatalogo)
#include "TestLectorCatalogo.moc"
