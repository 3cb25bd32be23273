/*
 * Tests the composition of an application's barcode record and the helpers around it. Each test
 * builds its record from Vacia and changes only the controls it checks, so every other field keeps
 * the value an empty form gives. The record is a "|"-separated string read here by splitting on
 * "|". Alongside it are tested the 15-character key, the page data and page ends of post lists,
 * the character substitutions, the scaled symbol height, and a PDF417 image that is generated and
 * then decoded back to its text.
 */
#include <QImage>
#include <QTest>

#include "CodigoBarrasLectura.h"

#include "CodigoBarrasSolicitud.h"
#include "TestMain.h"

using namespace marbel;
using Tipo = CampoSolicitud::Tipo;

namespace {

// The controls the record reads, empty, with the options of an application just started.
RegistroSolicitud Vacia()
{
    RegistroSolicitud r;
    // 22 text controls, 10 lists and 16 options; the record looks each one up by name, so a name
    // that is missing here leaves the lookup in Fija, Marca or a test with nothing to dereference.
    const char* textos[] = {"txtApellido1", "txtApellido2", "txtNombre",        "txtDNI",          "txtFecNacimiento",
                            "txtTelefono",  "txtDNIConyuge", "txtConyuApellido1", "txtCOnyuApellido2", "txtConyuNombre",
                            "txtTipoDisc",  "txtAdaptaciones", "txtDomicilio",   "txtLocalidad",    "txtCP",
                            "txtNRP",       "txtSitAdm",    "txtFechaSit",      "txtSS",           "txtLocaDest",
                            "txtDemarDest", "txtFecPosesion"};
    for (const char* t : textos)
        r.campos.push_back({t, "", Tipo::Texto});
    const char* listas[] = {"cboProvincia",     "cboCuerpo",        "cboGrupo",     "cboSituaciones",
                            "cboProvinciasReg", "cboAreaReg",       "cboZBSReg",    "cboPrefLocalidad",
                            "cboPrefProvincia", "cboPrefArea"};
    for (const char* l : listas)
        r.campos.push_back({l, "", Tipo::Lista});
    const char* marcadas[] = {"optVoluntario", "optPetConyugeNo", "optDiscNo", "optOtras", "optReingresoNo", "OptNo"};
    const char* no[] = {"optForzoso", "optPetConyugeSi", "optDiscSi", "optActivo", "optReingesoSi",
                        "OptSi",      "optSSRedsa",      "optSSOtros", "optDefinitivo", "optTemporal"};
    // The six options in marcadas start checked, through the seventh initializer; the ten in no
    // keep the default.
    for (const char* o : marcadas)
        r.campos.push_back({o, "", Tipo::Opcion, {}, {}, {}, true});
    for (const char* o : no)
        r.campos.push_back({o, "", Tipo::Opcion});
    return r;
}

// Text controls are set on both texto and valor, so the test passes whichever one the composer
// reads; the control must be one Vacia added, since Control's result is used unchecked.
void Fija(RegistroSolicitud& r, const char* control, const QString& texto)
{
    CampoSolicitud* c = r.Control(control);
    c->texto = c->valor = texto;
}

// Options come in pairs, and checking one clears its partner, so the record never holds both
// answers of a pair at once.
void Marca(RegistroSolicitud& r, const char* si, const char* no)
{
    r.Control(si)->marcado = true;
    r.Control(no)->marcado = false;
}

} // namespace

// QTest runs each private slot as a case; each *_data slot supplies rows to the slot of the same
// name without the suffix.
class TestCodigoBarrasSolicitud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void solicitudVacia()
    {
        // Empty dates come out as eight zeros: fields 5, 24 and 37 of this string hold "00000000",
        // with 38 "|" in all.
        QCOMPARE(ComponeCodBarras(Vacia()),
                 QStringLiteral("N|||||00000000||N|||||N||||||||||O||00000000|||||||||N||||00000000|"));
    }

    void camposEnSuSitio()
    {
        RegistroSolicitud r = Vacia();
        Fija(r, "txtApellido1", "Peña");
        Fija(r, "txtNombre", "Lucía");
        Fija(r, "txtDNI", "12345678Z");
        // Dates go in as dd/mm/yyyy and come out as yyyymmdd: 03/04/2001 becomes 20010403 in field
        // 5.
        Fija(r, "txtFecNacimiento", "03/04/2001");
        Fija(r, "txtFechaSit", "15/06/2019");
        Fija(r, "txtFecPosesion", "01/02/2010");
        r.Control("cboCuerpo")->valor = "A5";
        r.Control("cboCuerpo")->texto = "Médicos";
        r.Control("cboGrupo")->valor = "A";
        // The situation's name here equals the text typed in txtSitAdm, and the third column is
        // "0"; situacionEscritaCuandoEsOtra covers the "1" case.
        r.Control("cboSituaciones")->columnas = QStringList{"01", "Excedencia voluntaria", "0"};
        Fija(r, "txtSitAdm", "Excedencia voluntaria");
        Marca(r, "OptSi", "OptNo");
        Marca(r, "optDefinitivo", "optTemporal");
        Marca(r, "optForzoso", "optVoluntario");
        r.Control("optSSRedsa")->marcado = false;
        const QStringList f = ComponeCodBarras(r).split('|');
        QCOMPARE(f.size(), 39); // 38 fields and what follows the last "|"
        QCOMPARE(f[0], QStringLiteral("S"));
        QCOMPARE(f[1], QStringLiteral("Peña"));
        QCOMPARE(f[3], QStringLiteral("Lucía"));
        QCOMPARE(f[4], QStringLiteral("12345678Z"));
        QCOMPARE(f[5], QStringLiteral("20010403"));
        QCOMPARE(f[19], QStringLiteral("A5")); // the list's code, not its text
        QCOMPARE(f[20], QStringLiteral("A"));
        QCOMPARE(f[22], QStringLiteral("O"));
        QCOMPARE(f[23], QStringLiteral("Excedencia voluntaria"));
        QCOMPARE(f[24], QStringLiteral("20190615"));
        QCOMPARE(f[25], QStringLiteral("O")); // a current post outside REDSA
        QCOMPARE(f[27], QStringLiteral("D"));
        QCOMPARE(f[37], QStringLiteral("20100201"));
        QCOMPARE(f[38], QString());
    }

    void situacionEscritaCuandoEsOtra()
    {
        RegistroSolicitud r = Vacia();
        // With "1" in the third column, field 23 carries the text typed in txtSitAdm rather than
        // the list's name "Otra".
        r.Control("cboSituaciones")->columnas = QStringList{"08", "Otra", "1"};
        Fija(r, "txtSitAdm", "Comisión de servicios");
        QCOMPARE(ComponeCodBarras(r).split('|')[23], QStringLiteral("Comisión de servicios"));
    }

    void unaBarraEnUnValorNoAnadeCampos()
    {
        RegistroSolicitud r = Vacia();
        // A "|" inside a value becomes a space, so "Gil|Gil" gives "Gil Gil" and "C/ Mayor | 3"
        // gives three spaces in the middle, and the count of separators stays 38.
        Fija(r, "txtApellido1", "Gil|Gil");
        Fija(r, "txtDomicilio", "C/ Mayor | 3");
        const QString registro = ComponeCodBarras(r);
        QCOMPARE(registro.count('|'), 38);
        QCOMPARE(registro.split('|')[1], QStringLiteral("Gil Gil"));
        QCOMPARE(registro.split('|')[15], QStringLiteral("C/ Mayor   3"));
    }

    void clave_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("clave");
        // The key is the DNI padded with spaces to 9, then five digits taken from the body code,
        // then the group or a space. From these rows, A5 gives 00005, B210 gives 00002 and A gives
        // 00000, so only the character after the first letter counts.
        QTest::newRow("A5") << "12345678Z" << "A5" << "A" << "12345678Z00005A";
        QTest::newRow("código largo") << "12345678Z" << "B210" << "B" << "12345678Z00002B";
        QTest::newRow("DNI corto, sin grupo") << "1234" << "A5" << "" << "1234     00005 ";
        QTest::newRow("cuerpo de una letra") << "12345678Z" << "A" << "A" << "12345678Z00000A";
    }
    void clave()
    {
        QFETCH(QString, dni);
        QFETCH(QString, cuerpo);
        QFETCH(QString, grupo);
        QFETCH(QString, clave);
        RegistroSolicitud r = Vacia();
        Fija(r, "txtDNI", dni);
        r.Control("cboCuerpo")->valor = cuerpo;
        r.Control("cboGrupo")->valor = grupo;
        QCOMPARE(ClaveSolicitud(r), clave);
        QCOMPARE(ClaveSolicitud(r).size(), 15);
    }

    void datosDePagina()
    {
        // The page number is zero-padded to 4 and the code is space-padded to 5 on the left: 123
        // and "12" give "0123" and "   12".
        QCOMPARE(DatosPaginaPlaza(7, "41017"), QStringLiteral("000741017"));
        QCOMPARE(DatosPaginaPlaza(123, "12"), QStringLiteral("0123   12"));
    }

    void paginasDePlazas_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("porPagina");
        QTest::addColumn<QList<int>>("finales");
        QTest::newRow("70 a 35") << 70 << 35 << QList<int>{35, 70};
        // Of 67 posts, 35 fill a page and 32 are left; those are split as 31 plus the 67th alone.
        // 31 left (66) or a full 35 (70) stay on one page, and 32 posts in all end at 31 and 32.
        QTest::newRow("67 a 35: el 67 solo") << 67 << 35 << QList<int>{35, 66, 67};
        QTest::newRow("66 a 35") << 66 << 35 << QList<int>{35, 66};
        QTest::newRow("10 a 35") << 10 << 35 << QList<int>{10};
        QTest::newRow("32 a 35") << 32 << 35 << QList<int>{31, 32};
        QTest::newRow("100 a 35") << 100 << 35 << QList<int>{35, 70, 100};
    }
    void paginasDePlazas()
    {
        QFETCH(int, total);
        QFETCH(int, porPagina);
        QFETCH(QList<int>, finales);
        QList<int> hallados;
        // The loop asks about every order from 1 to total and collects those at which a page ends.
        for (int o = 1; o <= total; ++o)
            if (TerminaPaginaPlazas(o, total, porPagina)) hallados << o;
        QCOMPARE(hallados, finales);
    }

    void sustituciones_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("resultado");
        // ñ becomes &n and each accented vowel becomes & followed by the plain vowel. A lone &
        // becomes a space, º, ª and · become ".", double quotes become single, ¿?¡! become spaces,
        // and the cedilla is dropped.
        QTest::newRow("ñ y &") << "Peña & Cía" << "Pe&na   C&ia";
        QTest::newRow("acentos") << "áéíóú ÀÈÌÒÙ äÖ âÛ" << "&a&e&i&o&u &A&E&I&O&U &a&O &a&U";
        QTest::newRow("signos") << "1º 2ª \"x\" ·¿?¡!" << "1. 2. 'x' .    ";
        QTest::newRow("cedilla") << "Çç Ñ" << "Cc &N";
    }
    void sustituciones()
    {
        QFETCH(QString, texto);
        QFETCH(QString, resultado);
        QCOMPARE(SustituyeCaracteresCodBarras(texto), resultado);
    }

    void alto_data()
    {
        QTest::addColumn<int>("alto");
        QTest::addColumn<int>("escalado");
        QTest::newRow("100") << 100 << 130;
        // Heights are multiplied by 1.3 and halves go to the even number: 5 gives 6.5, then 6, and
        // 15 gives 19.5, then 20.
        QTest::newRow("5: 6,5 a par") << 5 << 6;
        QTest::newRow("15: 19,5 a par") << 15 << 20;
        QTest::newRow("2000") << 2000 << 2600;
        QTest::newRow("900") << 900 << 1170;
    }
    void alto()
    {
        QFETCH(int, alto);
        QFETCH(int, escalado);
        QCOMPARE(int(AltoCodBarras(int16_t(alto))), escalado);
    }

    void imagenDelCodigo()
    {
        QString texto = QStringLiteral("U12345678Z00005A12/03/202410:30:00P001N|Peña|");
        int16_t alto = 2000;
        QString error;
        const QImage imagen = GeneraImagenCodBarras(texto, 6000, alto, &error);
        QVERIFY2(!imagen.isNull(), qPrintable(error));
        // Generating rewrites both arguments in place: alto becomes 2600 as AltoCodBarras gives
        // it, and the text gets the substitutions, with Peña becoming Pe&na.
        QCOMPARE(alto, int16_t(2600));
        QCOMPARE(texto, QStringLiteral("U12345678Z00005A12/03/202410:30:00P001N|Pe&na|"));
        // 6000 × 2600 twips at the symbol's 600 dpi.
        QCOMPARE(imagen.size(), QSize(2500, 1083));
        // 6000/1440×600 is 2500 and 2600/1440×600 is about 1083.3, which gives the size just
        // checked. The symbol must then decode to exactly the rewritten text.
        const QList<QByteArray> leidos = LeeCodigosPDF417(imagen);
        QCOMPARE(leidos.size(), 1);
        QCOMPARE(QString::fromLatin1(leidos.front()), texto);
        // Too small a picture is an error, not a picture.
        int16_t bajo = 5;
        QString otro = texto;
        error.clear();
        QVERIFY(GeneraImagenCodBarras(otro, 100, bajo, &error).isNull());
        QVERIFY(!error.isEmpty());
        // A character beyond ISO-8859-1 is marked, and the rest is still encoded.
        QString euro = QStringLiteral("R001 10 €");
        int16_t altoPlazas = 900;
        const QImage conEuro = GeneraImagenCodBarras(euro, 6000, altoPlazas, &error);
        QCOMPARE(euro, QStringLiteral("R001 10 ?"));
        QCOMPARE(LeeCodigosPDF417(conEuro), QList<QByteArray>{"R001 10 ?"});
    }

    void ethSeLeeComoEnie()
    {
        // Every Ð becomes Ñ and the separators are kept, so the number of fields does not change.
        QCOMPARE(CadenaCodBarrasDe(QStringLiteral("PEÐA|ÐÑ|")), QStringLiteral("PEÑA|ÑÑ|"));
    }
};

MARBEL_TEST_MAIN(TestCodigoBarrasSolicitud)
#include "TestCodigoBarrasSolicitud.moc"
