/*
 * Implements the loading form. The constructor builds a text label, a bar and a disabled
 * "Continuar" button. The first show queues EjecutaCarga, and CargaCatalogo then drives the form
 * through the ProgresoCarga overrides below: text, title, wait cursor, repaint and bar. Closing is
 * refused until CargaFinalizada or a failure sets a flag; a failure rejects the form at once.
 */
#include "frmProgreso.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ImpresionSolicitud.h"

namespace marbel {

frmProgreso::frmProgreso(const QString& carpetaPrograma, const QString& rutaFicheros, Catalogo& cat,
                         ServicioMensajes& mensajes, QWidget* parent, const QString& rutaTrabajo)
    : QDialog(parent), m_carpetaPrograma(carpetaPrograma), m_rutaFicheros(rutaFicheros),
      m_rutaTrabajo(rutaTrabajo), m_cat(&cat), m_mensajes(&mensajes)
{
    setObjectName(QStringLiteral("frmProgreso"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setWordWrap(true);
    // Centred both ways: a short text at the top left an empty band above the bar.
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setMinimumHeight(120);

    lblCargando = new QLabel(QStringLiteral("Cargando información ..."), this);
    lblCargando->setObjectName(QStringLiteral("lblCargando"));

    prg = new QProgressBar(this);
    prg->setObjectName(QStringLiteral("prg"));
    prg->setRange(0, 100);
    prg->setValue(0);
    prg->setTextVisible(false);

    cmdContinuar = new QPushButton(QStringLiteral("Continuar"), this);
    cmdContinuar->setObjectName(QStringLiteral("cmdContinuar"));
    cmdContinuar->setEnabled(false);
    connect(cmdContinuar, &QPushButton::clicked, this, &QDialog::accept);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblTitulo, 1);
    capa->addWidget(lblCargando);
    capa->addWidget(prg);
    capa->addWidget(cmdContinuar, 0, Qt::AlignHCenter);
    resize(520, 300);
}

// Restores the cursor if PunteroEspera(true) was never undone, so the wait cursor does not outlive
// the form.
frmProgreso::~frmProgreso()
{
    if (m_punteroEspera) QApplication::restoreOverrideCursor();
}

void frmProgreso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once only: loading again each time the form comes back to the front would rebuild every table.
    if (!m_iniciada) {
        m_iniciada = true;
        // The zero-delay timer lets the show finish and the form paint before the loading takes
        // over the event loop.
        QTimer::singleShot(0, this, &frmProgreso::EjecutaCarga);
    }
}

void frmProgreso::EjecutaCarga()
{
    // The form passes itself as the ProgresoCarga, so the loading reports through the overrides
    // below; the lambda answers the per-sheet seat check through ImpresionSolicitud.
    m_resultado = CargaCatalogo(m_carpetaPrograma, m_rutaFicheros, *m_cat, *m_mensajes, *this, m_rutaTrabajo,
                                [this](int plazas) {
                                    return ImpresionSolicitud::MotivoPlazasPorHoja(m_carpetaPrograma,
                                                                                  m_rutaFicheros, plazas);
                                });
    if (m_resultado.Terminada()) {
        cmdContinuar->setEnabled(true);
        cmdContinuar->setDefault(true);
        cmdContinuar->setFocus();
    } else {
        // Set before done() so that PuedeCerrarse lets this close through.
        m_cierreTrasFallo = true;
        done(QDialog::Rejected);
    }
}

void frmProgreso::closeEvent(QCloseEvent* e)
{
    // While loading, the close box is ignored: closing mid-load would leave the catalog half
    // built.
    if (!PuedeCerrarse()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmProgreso::reject()
{
    // Escape and the close box both end here.
    if (PuedeCerrarse()) QDialog::reject();
}

void frmProgreso::MuestraTexto(const QString& texto)
{
    QString t = texto;
    // Windows line ends become single "\n" before the plain-text label shows them.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblTitulo->setText(t);
}

void frmProgreso::MuestraTitulo(const QString& titulo)
{
    setWindowTitle(titulo);
}

void frmProgreso::PunteroEspera(bool espera)
{
    // Repeated calls with the same state return here, so each setOverrideCursor is matched by one
    // restore.
    if (espera == m_punteroEspera) return;
    m_punteroEspera = espera;
    if (espera)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmProgreso::Refresca()
{
    repaint();
    // The loading runs on the GUI thread, and this lets label and bar changes be painted while it
    // is still running.
    QCoreApplication::processEvents();
}

void frmProgreso::CargaFinalizada()
{
    // Only marks the end; "Continuar" is enabled by EjecutaCarga once CargaCatalogo returns.
    m_cargaTerminada = true;
}

void frmProgreso::BarraCambiada()
{
    // The bar ignores a value above its maximum: set the maximum first.
    prg->setMaximum(Maximo());
    prg->setValue(Valor());
}

} // namespace marbel
