/*
 * Checks the rules of the personal-data page as pure data. PasosRegla turns a rule and its options
 * into ordered steps, and ResultadoPasos folds those steps into one final state per control.
 * Describe flattens that map into a sorted string, which is compared with each row's expected
 * text. The table-driven slot runs the rules with default and changed options, and a separate slot
 * checks how repeated steps on one control resolve.
 */
#include <QTest>

#include "ReglasDatosPersonales.h"
#include "TestMain.h"

using namespace marbel;

// Registers both types with Qt's meta-type system so they can be columns of QTest data rows and be
// read back with QFETCH.
Q_DECLARE_METATYPE(marbel::ReglaDatosPersonales)
Q_DECLARE_METATYPE(marbel::OpcionesDatosPersonales)

namespace {

// What the steps leave, written as "control:estado,estado; …" with the states visible, oculto,
// habilitado, deshabilitado, marcado, desmarcado, vacio, enfocado and ="texto".
QString Describe(const std::map<QString, EstadoControl>& estados)
{
    // Controls come out in std::map key order, compared by UTF-16 code units, so upper case sorts
    // first: "Frame3" and "Frame7" precede "fraDefTemp" in the expected strings. Controls no step
    // touched are absent, so a row names only what its rule changes.
    QStringList partes;
    for (const auto& [control, e] : estados) {
        QStringList s;
        // A negative tri-state means the steps never set it, and it is left out; 0 and 1 map to
        // the two words.
        if (e.visible >= 0) s << (e.visible ? "visible" : "oculto");
        if (e.habilitado >= 0) s << (e.habilitado ? "habilitado" : "deshabilitado");
        if (e.marcado >= 0) s << (e.marcado ? "marcado" : "desmarcado");
        // "vacio" appears only while the control holds no text, so a control given text shows
        // =text alone, as in txtSitAdm:oculto,=Excedencia voluntaria.
        if (e.vaciado && e.texto.isEmpty()) s << "vacio";
        if (!e.texto.isEmpty()) s << "=" + e.texto;
        if (e.enfocado) s << "enfocado";
        partes << control + ":" + s.join(',');
    }
    return partes.join("; ");
}

// Starts from default options and applies one lambda, so each data row states only the fields it
// changes.
OpcionesDatosPersonales Con(std::function<void(OpcionesDatosPersonales&)> cambia)
{
    OpcionesDatosPersonales o;
    cambia(o);
    return o;
}

} // namespace

// The personal page's rules as data: the options in, what each control becomes out.
class TestReglasDatosPersonales : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reglas_data()
    {
        using R = ReglaDatosPersonales;
        // Each row holds the rule, the options it sees, and the full expected description; any
        // extra or missing control fails the comparison.
        QTest::addColumn<R>("regla");
        QTest::addColumn<OpcionesDatosPersonales>("opciones");
        QTest::addColumn<QString>("resultado");

        QTest::newRow("en activo: ni situación ni reingreso")
            << R::SituacionAdministrativa << OpcionesDatosPersonales{}
            << "cboSituaciones:oculto,vacio; fraReingreso:deshabilitado; lblFechaSit:oculto; "
               "optReingesoSi:desmarcado; optReingresoNo:marcado; txtFechaSit:oculto,vacio; txtSitAdm:oculto,vacio";
        // Clearing activo and setting otrasSituaciones shows the list and its date and enables
        // reingreso; txtSitAdm is emptied but its visibility is not set by this rule.
        QTest::newRow("otra situación: la lista y su fecha")
            << R::SituacionAdministrativa << Con([](auto& o) { o.activo = false; o.otrasSituaciones = true; })
            << "cboSituaciones:visible; fraReingreso:habilitado; lblFechaSit:visible; txtFechaSit:visible; "
               "txtSitAdm:vacio";
        QTest::newRow("ni activo ni otras: sólo la fecha")
            << R::SituacionAdministrativa << Con([](auto& o) { o.activo = false; })
            << "fraReingreso:habilitado; lblFechaSit:visible; txtFechaSit:visible";
        QTest::newRow("situación de la lista: su nombre, oculto")
            << R::Situacion << Con([](auto& o) { o.situacion = "Excedencia voluntaria"; })
            << "txtSitAdm:oculto,=Excedencia voluntaria";
        QTest::newRow("situación que se escribe")
            << R::Situacion << Con([](auto& o) { o.situacionEsOtras = true; o.situacion = "Otra"; })
            << "txtSitAdm:visible,vacio,enfocado";
        QTest::newRow("sin destino: nada del puesto")
            << R::Destino << OpcionesDatosPersonales{}
            << "Frame3:oculto; Frame7:oculto; fraDefTemp:oculto; lblPosesion:oculto; txtFecPosesion:oculto,vacio; "
               "txtLocalidadPuesto:vacio; txtProvinciaPuesto:vacio; txtPuesto:vacio; txtSS:vacio";
        QTest::newRow("destino provisional: sin fecha de posesión")
            << R::Destino << Con([](auto& o) { o.conDestino = true; })
            << "Frame3:visible; Frame7:visible; fraDefTemp:visible; lblPosesion:oculto; txtFecPosesion:oculto,vacio";
        QTest::newRow("destino definitivo: con fecha de posesión")
            << R::Destino << Con([](auto& o) { o.conDestino = true; o.definitivo = true; })
            << "Frame3:visible; Frame7:visible; fraDefTemp:visible; lblPosesion:visible; txtFecPosesion:visible";
        QTest::newRow("otro servicio de salud: se escribe")
            << R::Servicio << Con([](auto& o) { o.servicioOtros = true; }) << "txtSS:visible";
        QTest::newRow("sin otro servicio: nada que escribir")
            << R::Servicio << OpcionesDatosPersonales{} << "txtSS:oculto,vacio";
        QTest::newRow("con discapacidad")
            << R::Discapacidad << Con([](auto& o) { o.discapacidad = true; })
            << "lblAdap:visible; lblTipoDis:visible; txtAdaptaciones:visible; txtTipoDisc:visible";
        QTest::newRow("sin discapacidad")
            << R::Discapacidad << OpcionesDatosPersonales{}
            << "lblAdap:oculto; lblTipoDis:oculto; txtAdaptaciones:oculto,vacio; txtTipoDisc:oculto,vacio";
        QTest::newRow("condicionada al cónyuge")
            << R::PeticionConyuge << Con([](auto& o) { o.peticionConyuge = true; }) << "fraDNIConyuge:visible";
        QTest::newRow("sin condicionar")
            << R::PeticionConyuge << OpcionesDatosPersonales{}
            << "fraDNIConyuge:oculto; txtCOnyuApellido2:vacio; txtConyuApellido1:vacio; txtConyuNombre:vacio; "
               "txtDNIConyuge:vacio";
        // Forzoso overrides peticionConyuge = true: the spouse frames hide, the spouse DNI is
        // emptied and the No option is marked.
        QTest::newRow("forzoso: sin petición del cónyuge")
            << R::Forzoso << Con([](auto& o) { o.peticionConyuge = true; })
            << "fraAcopPetConyu:oculto; fraDNIConyuge:oculto; optPetConyugeNo:marcado; txtDNIConyuge:vacio";
    }
    void reglas()
    {
        QFETCH(ReglaDatosPersonales, regla);
        QFETCH(OpcionesDatosPersonales, opciones);
        QFETCH(QString, resultado);
        // The whole pipeline in one line: steps, then their folded result, then the text.
        QCOMPARE(Describe(ResultadoPasos(PasosRegla(regla, opciones))), resultado);
    }

    // Steps run in order: a control hidden and then shown by the same rule ends shown.
    void elUltimoPasoDecide()
    {
        const auto pasos = PasosRegla(ReglaDatosPersonales::Destino,
                                      Con([](auto& o) { o.conDestino = true; o.definitivo = false; }));
        // Exactly two Muestra steps reach txtFecPosesion for a provisional destination, and the
        // folded state must still be hidden, agreeing with the "destino provisional" row.
        int visto = 0;
        for (const PasoRegla& p : pasos)
            if (p.control == "txtFecPosesion" && p.tipo == PasoRegla::Tipo::Muestra) ++visto;
        QCOMPARE(visto, 2);
        QCOMPARE(ResultadoPasos(pasos).at("txtFecPosesion").visible, 0);
    }
};

MARBEL_TEST_MAIN(TestReglasDatosPersonales)
#include "TestReglasDatosPersonales.moc"
