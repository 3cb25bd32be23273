#pragma once
#include <QWidget>

class QLabel;

namespace marbel {

class GrillaDatos;

// Page 4 of the application form: completed courses and the documents that prove them, in grdDocumentos over rsSolDocumentos.
class PaginaDocumentos : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaDocumentos(QWidget* parent = nullptr);

    QLabel* lblGrid;
    GrillaDatos* grdDocumentos;
};

} // namespace marbel
