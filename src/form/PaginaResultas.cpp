#include "PaginaResultas.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaLista.h"

namespace marbel {

PaginaResultas::PaginaResultas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaginaResultas"));
    lblGrid = CreaCabecera(this, 3);
    cboProvinciaResultas = CreaLista(this, "cboProvinciaResultas");
    cboConsejeriaResultas = CreaLista(this, "cboConsejeriaResultas");
    cboLocalidadResultas = CreaLista(this, "cboLocalidadResultas");
    cboZonasResultas = CreaLista(this, "cboZonasResultas");
    cboAreasResultas = CreaLista(this, "cboAreasResultas");
    cboPuestoResultas = CreaLista(this, "cboPuestoResultas");
    cboPuestoResultas->FijaColumnas(
        {QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"), QStringLiteral("Consejeria"),
         QStringLiteral("Localidad"), QStringLiteral("CodLocalidad"), QStringLiteral("CodConsejeria"),
         QStringLiteral("CodProvincia"), QStringLiteral("CodArea"), QStringLiteral("CodZona"), QStringLiteral("Area"),
         QStringLiteral("Demarcacion")},
        {QStringLiteral("Codigo"), QStringLiteral("Denominación"), QStringLiteral("Institución"),
         QStringLiteral("Localidad/Z.B.S."), QString(), QString(), QString(), QStringLiteral("Area"),
         QStringLiteral("Zona"), QStringLiteral("Área"), QString()});
    for (int oculta : {4, 5, 6, 10})
        cboPuestoResultas->FijaAnchoColumna(oculta, 0);

    grdResultas = CreaGrilla(this, "grdResultas",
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
    filtros->addWidget(etiqueta(QStringLiteral("Provincia"), cboProvinciaResultas), 0, 0);
    filtros->addWidget(cboProvinciaResultas, 0, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Institución"), cboConsejeriaResultas), 0, 2);
    filtros->addWidget(cboConsejeriaResultas, 0, 3);
    filtros->addWidget(etiqueta(QStringLiteral("Localidad"), cboLocalidadResultas), 1, 0);
    filtros->addWidget(cboLocalidadResultas, 1, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Zonas Básicas"), cboZonasResultas), 1, 2);
    filtros->addWidget(cboZonasResultas, 1, 3);
    filtros->addWidget(etiqueta(QStringLiteral("Áreas"), cboAreasResultas), 2, 0);
    filtros->addWidget(cboAreasResultas, 2, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Plaza"), cboPuestoResultas), 3, 0);
    filtros->addWidget(cboPuestoResultas, 3, 1, 1, 3);

    filtros->setColumnStretch(1, 1);
    filtros->setColumnStretch(3, 1);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblGrid);
    capa->addLayout(filtros);
    capa->addWidget(grdResultas, 1);
}

} // namespace marbel
