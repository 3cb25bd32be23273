#include <QTest>

#include "CodigoBarrasSolicitud.h"
#include "TestMain.h"

using namespace marbel;
using Tipo = CampoSolicitud::Tipo;

namespace {

// The controls the record reads, empty, with the options of an application just started.
RegistroSolicitud Vacia()
{
    RegistroSolicitud r;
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
    for (const char* o : marcadas)
        r.campos.push_back({o, "", Tipo::Opcion, {}, {}, {}, true});
    for (const char* o : no)
        r.campos.push_back({o, "", Tipo::Opcion});
    return r;
}

void Fija(RegistroSolicitud& r, const char* control, const QString& texto)
{
    CampoSolicitud* c = r.Control(control);
    c->texto = c->valor = texto;
}

void Marca(RegistroSolicitud& r, const char* si, const char* no)
{
    r.Control(si)->marcado = true;
    r.Control(no)->marcado = false;
}

} // namespace

class TestCodigoBarrasSolicitud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void solicitudVacia()
    {
        QCOMPARE(ComponeCodBarras(Vacia()),
                 QStringLiteral("N|||||00000000||N|||||N||||||||||O||00000000|||||||||N||||00000000|"));
    }

    void camposEnSuSitio()
    {
        RegistroSolicitud r = Vacia();
        Fija(r, "txtApellido1", "Peña");
        Fija(r, "txtNombre", "Lucía");
        Fija(r, "txtDNI", "12345678Z");
        Fija(r, "txtFecNacimiento", "03/04/2001");
        Fija(r, "txtFechaSit", "15/06/2019");
        Fija(r, "txtFecPosesion", "01/02/2010");
        r.Control("cboCuerpo")->valor = "A5";
        r.Control("cboCuerpo")->texto = "Médicos";
        r.Control("cboGrupo")->valor = "A";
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
        r.Control("cboSituaciones")->columnas = QStringList{"08", "Otra", "1"};
        Fija(r, "txtSitAdm", "Comisión de servicios");
        QCOMPARE(ComponeCodBarras(r).split('|')[23], QStringLiteral("Comisión de servicios"));
    }

    void unaBarraEnUnValorNoAnadeCampos()
    {
        RegistroSolicitud r = Vacia();
        Fija(r, "txtApellido1", "Gil|Gil");
        Fija(r, "txtDomicilio", "C/ Mayor | 3");
        const QString registro = ComponeCodBarras(r);
        QCOMPARE(registro.count('|'), 38);
        QCOMPARE(registro.split('|')[1], QStringLiteral("Gil Gil"));
        QCOMPARE(registro.split('|')[15], QStringLiteral("C/ Mayor   3"));
    }

    void ethSeLeeComoEnie()
    {
        QCOMPARE(CadenaCodBarrasDe(QStringLiteral("PEÐA|ÐÑ|")), QStringLiteral("PEÑA|ÑÑ|"));
    }
};

MARBEL_TEST_MAIN(TestCodigoBarrasSolicitud)
#include "TestCodigoBarrasSolicitud.moc"
