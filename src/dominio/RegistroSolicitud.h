#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "Recordset.h"

namespace marbel {

// One data control of the application form as saving, reloading and printing see it, without the
// widget: its object name, the field key of the document's form field that holds it, and its value.
struct CampoSolicitud
{
    enum class Tipo
    {
        Texto,  // a text box: `texto`
        Lista,  // a drop-down list: `texto` shown, `valor` the chosen item's code, `columnas` its row
        Opcion, // an option button: `marcado`
    };
    QString control;
    QString clave; // "" for controls that are not saved in the document (OptSi, cboSituaciones)
    Tipo tipo = Tipo::Texto;
    QString texto;
    QString valor;
    QStringList columnas;
    bool marcado = false;
};

// The application as the form holds it: every data control in the form's fixed control order, and
// the four lists. The tables are the session's own (shared, not copied).
struct RegistroSolicitud
{
    std::vector<CampoSolicitud> campos;
    RecordsetPtr rsSolVacantes, rsSolResultas, rsSolCursos, rsSolDocumentos;

    // The control with that object name, or null.
    const CampoSolicitud* Control(const QString& nombre) const;
    CampoSolicitud* Control(const QString& nombre);
    // The first control saved under that field key (compared without regard to case), or null.
    const CampoSolicitud* Clave(const QString& clave) const;
};

} // namespace marbel
