#pragma once
// The application form open on a body whose posts lie in two provinces, with the institutions and
// their centres, for tests of the list pages (Vacantes, Resultas, courses, documents).
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabWidget>

#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaDatosPersonales.h"
#include "SolicitudPrueba.h"
#include "frmSolicitudes.h"

namespace marbel::pruebas {

// The posts of body B20000 (as Vacantes and as Resultas), in code order:
//   41001, 41002  Almería (04), locality 04013, institution 010, area 01, zones 01 and 02
//   41003         Roquetas de Mar (04), locality 04079, institution 020, area 02, zone 03
//   41004, 41005  Granada (18), locality 18087, institution 050, area 05, zone 04
//   41006         Almería (04), locality 04013, institution 010, no area and no zone
inline void CreaPlazasConDestino(RecordsetPtr& rs)
{
    CreaRsPlazas(rs);
    // CodConvocatoria, NomConvocatoria, Consejeria, Localidad, CodConsejeria, CodLocalidad,
    // CodProvincia, CodArea, CodZona, Area, Demarcacion
    Fila(rs, {"41001", "Medicina A1", "Distrito Almería", "Almería", "010", "04013", "04", "01", "01",
              "Almería", "AL"});
    Fila(rs, {"41002", "Medicina A2", "Distrito Almería", "Almería", "010", "04013", "04", "01", "02",
              "Almería", "AL"});
    Fila(rs, {"41003", "Medicina R1", "Distrito Poniente", "Roquetas de Mar", "020", "04079", "04", "02",
              "03", "Poniente de Almería", "PO"});
    Fila(rs, {"41004", "Medicina G1", "Distrito Granada", "Granada", "050", "18087", "18", "05", "04",
              "Granada", "GR"});
    Fila(rs, {"41005", "Medicina G2", "Distrito Granada", "Granada", "050", "18087", "18", "05", "04",
              "Granada", "GR"});
    Fila(rs, {"41006", "Medicina sin área", "Distrito Almería", "Almería", "010", "04013", "04", "", "", "",
              "AL"});
}

class PlazasPrueba : public SolicitudPrueba
{
public:
    PlazasPrueba()
    {
        Catalogo& c = sesion.cat;
        for (const RecordsetPtr& t : {c.rsConsejerias, c.rsConsejerias2}) {
            Fila(t, {"010", "Distrito Almería", "01", "04"});
            Fila(t, {"020", "Distrito Poniente", "02", "04"});
            Fila(t, {"050", "Distrito Granada", "05", "18"});
        }
        CreaTabla(c.rsInstituciones, formato::Instituciones);
        Fila(c.rsInstituciones, {"010", "04013"});
        Fila(c.rsInstituciones, {"020", "04079"});
        Fila(c.rsInstituciones, {"050", "18087"});
        for (PlazasCuerpo& e : c.aPlazasCuerpo)
            if (e.Codigo == QLatin1String("B20000") && e.DeConvocatorias) {
                CreaPlazasConDestino(e.rsVacantes);
                CreaPlazasConDestino(e.rsResultas);
            }
    }
};

// The user picks an entry of a list (by its code), or types a text and leaves it.
inline void Elige(ListaDatos* l, const QString& codigo)
{
    l->FijaValor(codigo);
    Q_EMIT l->Elegido();
}
inline void Escribe(ListaDatos* l, const QString& texto)
{
    l->FijaTexto(texto);
    Q_EMIT l->Cambiado();
}
// Selects rows of a grid by position, as Ctrl+click does.
inline void Selecciona(GrillaDatos* g, std::initializer_list<int> filas)
{
    g->LimpiaSeleccion();
    for (int f : filas)
        g->selectionModel()->select(g->model()->index(f, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
// The values of a field over the rows a table shows, in its order.
inline QStringList Columna(const RecordsetPtr& t, const QString& campo)
{
    QStringList r;
    const int i = t->FieldIndex(campo);
    for (int p = 0; p < t->RecordCount(); ++p)
        r << t->TextAt(p, i);
    return r;
}

// The form open on body B20000, shown and active, on page `pagina`.
struct FormularioPlazas
{
    static int SinEsperar(QDialog&) { return QDialog::Rejected; }

    explicit FormularioPlazas(PlazasPrueba& p, int pagina = 2)
        : prueba(p), form(p.sesion, guardado, SinEsperar)
    {
        form.pagDatos->txtDNI->setText(p.sesion.DNIUsuario);
        form.pagDatos->txtDNI->setEnabled(false);
        form.show();
        QApplication::setActiveWindow(&form);
        form.pagDatos->cboCuerpo->FijaValor(QStringLiteral("B20000"));
        Q_EMIT form.pagDatos->cboCuerpo->Elegido();
        form.tabPrincipal->setCurrentIndex(pagina);
        p.mensajes.Limpia();
    }

    QStringList Textos() const { return prueba.mensajes.Textos(); }

    PlazasPrueba& prueba;
    GuardadoPrueba guardado;
    frmSolicitudes form;
};

} // namespace marbel::pruebas
