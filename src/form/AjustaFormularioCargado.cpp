#include "AjustaFormularioCargado.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ListaDatos.h"
#include "PaginaDatosPersonales.h"
#include "frmSolicitudes.h"

namespace marbel {

namespace {

// The situation code and text of the "other" situation, whose name the applicant types.
const QString CodigoOtra = QStringLiteral("08");
const QString TextoOtra = QStringLiteral("Otra");

// Moves the situations table to the first row whose field holds the text, as the list shows it.
void BuscaSituacion(const RecordsetPtr& situaciones, const QString& campo, const QString& texto)
{
    if (!situaciones || situaciones->State() != Recordset::adStateOpen || situaciones->RecordCount() == 0) return;
    const int i = situaciones->FieldIndex(campo);
    if (i < 0) return;
    situaciones->MoveFirst();
    situaciones->FindEqual(i, texto);
}

} // namespace

void AjustaFormularioCargado(frmSolicitudes& formulario)
{
    PaginaDatosPersonales& p = *formulario.pagDatos;
    if (p.optPetConyugeSi->isChecked()) p.fraDNIConyuge->show();
    if (p.optDiscSi->isChecked())
        for (QWidget* w : {static_cast<QWidget*>(p.lblAdap), static_cast<QWidget*>(p.lblTipoDis),
                           static_cast<QWidget*>(p.txtAdaptaciones), static_cast<QWidget*>(p.txtTipoDisc)})
            w->show();

    // The situation list has no field of its own: the saved situation is the typed text.
    ListaDatos* situacion = p.cboSituaciones;
    situacion->FijaTexto(p.txtSitAdm->text());
    BuscaSituacion(situacion->Tabla(), QStringLiteral("Situacion"), situacion->Texto());
    if (!p.optActivo->isChecked() && !situacion->EsElemento()) {
        situacion->FijaValor(CodigoOtra);
        if (situacion->Valor().isEmpty()) situacion->FijaTexto(TextoOtra);
        BuscaSituacion(situacion->Tabla(), QStringLiteral("CodSituacion"), CodigoOtra);
    }
    if (situacion->Texto() == TextoOtra && p.optOtras->isChecked()) p.txtSitAdm->show();

    const bool definitivo = p.optDefinitivo->isChecked();
    p.txtFecPosesion->setVisible(definitivo);
    p.lblPosesion->setVisible(definitivo);

    formulario.SeleccionaPlazasRS();
    // A reloaded application keeps its key.
    p.cboCuerpo->setEnabled(false);
    p.cboGrupo->setEnabled(false);
    p.txtDNI->setEnabled(false);
}

} // namespace marbel
