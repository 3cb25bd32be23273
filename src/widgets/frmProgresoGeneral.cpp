/*
 * A modal progress dialog: a caption and a bar without text that long work updates through
 * ProgresoGeneral. Each new caption or bar value calls Repinta. At most every 30 ms, Repinta runs
 * the pending events other than user input, so the window is drawn while the caller keeps the
 * thread busy.
 */
#include "frmProgresoGeneral.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace marbel {

frmProgresoGeneral::frmProgresoGeneral(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProgresoGeneral"));
    setWindowTitle(QStringLiteral("Marbel"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowModality(Qt::ApplicationModal);
    lblAccion = new QLabel(this);
    lblAccion->setObjectName(QStringLiteral("lblAccion"));
    // The caption is at least 48 widths of 'n' wide, so a short first caption does not leave the
    // dialog too narrow for longer ones.
    lblAccion->setMinimumWidth(lblAccion->fontMetrics().horizontalAdvance(QLatin1Char('n')) * 48);
    prgBar = new QProgressBar(this);
    prgBar->setObjectName(QStringLiteral("prgBar"));
    prgBar->setTextVisible(false);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblAccion);
    capa->addWidget(prgBar);
}

void frmProgresoGeneral::FijaAccion(const QString& texto)
{
    lblAccion->setText(texto);
    // Clearing the last paint time lets this Repinta pass the 30 ms limit, so a new caption shows
    // at once.
    m_ultimoRepinte = 0;
    Repinta();
}

void frmProgresoGeneral::FijaMaximo(int maximo)
{
    // A negative maximum becomes 0. With minimum and maximum both 0, QProgressBar shows a busy bar
    // instead of a fraction.
    prgBar->setMaximum(qMax(0, maximo));
}

void frmProgresoGeneral::FijaValor(int valor)
{
    // The value is held inside the bar's range: with a maximum of 100, a value of 150 shows as
    // 100.
    prgBar->setValue(qBound(prgBar->minimum(), valor, prgBar->maximum()));
    Repinta();
}

int frmProgresoGeneral::Valor() const
{
    return prgBar->value();
}

int frmProgresoGeneral::Maximo() const
{
    return prgBar->maximum();
}

QString frmProgresoGeneral::Accion() const
{
    return lblAccion->text();
}

void frmProgresoGeneral::Repinta()
{
    // Often enough for a smooth bar, not so often that drawing costs more than the work.
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    // A hidden dialog never runs events. With calls at 0, 10 and 35 ms after a paint, only the one
    // at 35 ms gets through.
    if (!isVisible() || ahora - m_ultimoRepinte < 30) return;
    m_ultimoRepinte = ahora;
    // Paint and timer events run, but clicks and keys stay queued, so the user cannot act on other
    // windows in the middle of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace marbel
