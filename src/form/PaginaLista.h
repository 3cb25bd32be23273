#pragma once
#include <QWidget>

class QLabel;

namespace marbel {

class GrillaDatos;
class ListaDatos;

// What every list page of the application form has: the heading over its content (lblGrid) and
// the grid of its list.
QLabel* CreaCabecera(QWidget* pagina, int indice);
GrillaDatos* CreaGrilla(QWidget* pagina, const char* nombre, const QStringList& campos, const QStringList& titulos);
ListaDatos* CreaLista(QWidget* pagina, const char* nombre);

} // namespace marbel
