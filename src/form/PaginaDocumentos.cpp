#include "PaginaDocumentos.h"

#include <QLabel>
#include <QVBoxLayout>

#include "GrillaDatos.h"
#include "PaginaLista.h"

namespace marbel {

PaginaDocumentos::PaginaDocumentos(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaginaDocumentos"));
    lblGrid = CreaCabecera(this, 4);
    grdDocumentos = CreaGrilla(this, "grdDocumentos", {QStringLiteral("IdDocumento"), QStringLiteral("Documento"), QStringLiteral("Horas"), QStringLiteral("Fecha"), QStringLiteral("Centro")},
                         {QStringLiteral("Nº Documento"), QStringLiteral("Documento"), QStringLiteral("Horas / Créditos"), QStringLiteral("Fecha"), QStringLiteral("Centro")});
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblGrid);
    capa->addWidget(grdDocumentos, 1);
}

} // namespace marbel
