#include "PaginaCursos.h"

#include <QLabel>
#include <QVBoxLayout>

#include "GrillaDatos.h"
#include "PaginaLista.h"

namespace marbel {

PaginaCursos::PaginaCursos(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaginaCursos"));
    lblGrid = CreaCabecera(this, 1);
    grdCursos = CreaGrilla(this, "grdCursos", {QStringLiteral("Curso"), QStringLiteral("NHoras"), QStringLiteral("Ano"), QStringLiteral("Centro")},
                         {QStringLiteral("Curso"), QStringLiteral("N Horas"), QStringLiteral("Año"), QStringLiteral("Centro")});
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblGrid);
    capa->addWidget(grdCursos, 1);
}

} // namespace marbel
