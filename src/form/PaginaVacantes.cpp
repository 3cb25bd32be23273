#include "PaginaVacantes.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaLista.h"

namespace marbel {

PaginaVacantes::PaginaVacantes(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaginaVacantes"));
    lblGrid = CreaCabecera(this, 2);
    cboProvinciaVacantes = CreaLista(this, "cboProvinciaVacantes");
    cboConsejeriaVacantes = CreaLista(this, "cboConsejeriaVacantes");
    cboLocalidadVacantes = CreaLista(this, "cboLocalidadVacantes");
    cboZonasVacantes = CreaLista(this, "cboZonasVacantes");
    cboAreasVacantes = CreaLista(this, "cboAreasVacantes");
    cboPuestoVacante = CreaLista(this, "cboPuestoVacante");
    cboPuestoVacante->FijaColumnas(
        {QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"), QStringLiteral("Consejeria"),
         QStringLiteral("Localidad"), QStringLiteral("CodLocalidad"), QStringLiteral("CodConsejeria"),
         QStringLiteral("CodProvincia"), QStringLiteral("CodArea"), QStringLiteral("CodZona"), QStringLiteral("Area"),
         QStringLiteral("Demarcacion")},
        {QStringLiteral("Codigo"), QStringLiteral("Denominación"), QStringLiteral("Institución"),
         QStringLiteral("Localidad/Z.B.S."), QString(), QString(), QString(), QStringLiteral("Area"),
         QStringLiteral("Zona"), QStringLiteral("Área"), QString()});
    for (int oculta : {4, 5, 6, 10})
        cboPuestoVacante->FijaAnchoColumna(oculta, 0);
    lblPlazas = new QLabel(this);
    lblPlazas->setObjectName(QStringLiteral("lblPlazas"));
    grdVacantes = CreaGrilla(this, "grdVacantes",
                             {QStringLiteral("Orden"), QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"),
                              QStringLiteral("Consejeria"), QStringLiteral("Localidad"), QStringLiteral("Area"),
                              QStringLiteral("Zona"), QStringLiteral("Demarcacion")},
                             {QStringLiteral("Orden"), QStringLiteral("Código"), QStringLiteral("Denominación"),
                              QStringLiteral("Institución"), QStringLiteral("Localidad"), QStringLiteral("Área"),
                              QStringLiteral("Zona"), QStringLiteral("Demarcación")});

    auto* filtros = new QGridLayout;
    const auto etiqueta = [this](const QString& texto, QWidget* campo) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(campo);
        return l;
    };
    filtros->addWidget(etiqueta(QStringLiteral("Provincia"), cboProvinciaVacantes), 0, 0);
    filtros->addWidget(cboProvinciaVacantes, 0, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Institución"), cboConsejeriaVacantes), 0, 2);
    filtros->addWidget(cboConsejeriaVacantes, 0, 3);
    filtros->addWidget(etiqueta(QStringLiteral("Localidad"), cboLocalidadVacantes), 1, 0);
    filtros->addWidget(cboLocalidadVacantes, 1, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Zonas Básicas"), cboZonasVacantes), 1, 2);
    filtros->addWidget(cboZonasVacantes, 1, 3);
    filtros->addWidget(etiqueta(QStringLiteral("Áreas"), cboAreasVacantes), 2, 0);
    filtros->addWidget(cboAreasVacantes, 2, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Plaza"), cboPuestoVacante), 3, 0);
    filtros->addWidget(cboPuestoVacante, 3, 1, 1, 3);
    filtros->addWidget(lblPlazas, 2, 2, 1, 2);
    filtros->setColumnStretch(1, 1);
    filtros->setColumnStretch(3, 1);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblGrid);
    capa->addLayout(filtros);
    capa->addWidget(grdVacantes, 1);
}

void PaginaVacantes::AjustaCombosVacantes()
{
    const bool hayProvincia = !cboProvinciaVacantes->Valor().isEmpty();
    for (ListaDatos* l : {cboConsejeriaVacantes, cboLocalidadVacantes, cboAreasVacantes, cboZonasVacantes})
        l->setEnabled(hayProvincia);
    cboProvinciaVacantes->setEnabled(true);
}

} // namespace marbel
