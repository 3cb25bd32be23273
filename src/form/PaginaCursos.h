#pragma once
#include <QWidget>

class QLabel;

namespace marbel {

class GrillaDatos;

// Page 1 of the application form: the training courses, in grdCursos over rsSolCursos.
class PaginaCursos : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaCursos(QWidget* parent = nullptr);

    QLabel* lblGrid;
    GrillaDatos* grdCursos;
};

} // namespace marbel
