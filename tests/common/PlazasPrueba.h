#pragma once
// The application form open on a body whose posts lie in two provinces (PlazasPrueba), for tests
// of the list pages (Vacantes, Resultas, courses, documents).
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
// The form open on body B20000, shown and active, on page `pagina`.
struct FormularioPlazas
{
    static int SinEsperar(QDialog&) { return QDialog::Rejected; }

    explicit FormularioPlazas(PlazasPrueba& p, int pagina = 2)
        : prueba(p), form(p.sesion, guardado, SinEsperar)
    {
        form.pagDatos->txtDNI->setText(p.sesion.usuario.DNIUsuario);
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
