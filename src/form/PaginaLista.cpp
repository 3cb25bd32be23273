#include "PaginaLista.h"

#include <QHeaderView>
#include <QLabel>

#include "GrillaDatos.h"
#include "ListaDatos.h"

namespace marbel {

QLabel* CreaCabecera(QWidget* pagina, int indice)
{
    auto* l = new QLabel(pagina);
    // The headings are one control array: lblGrid, lblGrid_1 ... lblGrid_4.
    l->setObjectName(indice == 0 ? QStringLiteral("lblGrid") : QStringLiteral("lblGrid_%1").arg(indice));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

GrillaDatos* CreaGrilla(QWidget* pagina, const char* nombre, const QStringList& campos, const QStringList& titulos)
{
    auto* g = new GrillaDatos(pagina);
    g->setObjectName(QString::fromLatin1(nombre));
    g->FijaColumnas(campos, titulos);
    return g;
}

ListaDatos* CreaLista(QWidget* pagina, const char* nombre)
{
    auto* l = new ListaDatos(pagina);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

} // namespace marbel
