#include "frmSeleccion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ListaDatos.h"
#include "Sesion.h"
#include "Solicitudes.h"

namespace marbel {
namespace {
const QString TituloSolicitudes = QStringLiteral("Solicitudes");
} // namespace

frmSeleccion::frmSeleccion(Sesion& sesion, MuestraModal muestra, QWidget* parent)
    : QDialog(parent), m_sesion(sesion), m_muestra(std::move(muestra))
{
    setObjectName(QStringLiteral("frmSeleccion"));
    setWindowTitle(QStringLiteral("CargarSolicitud"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* titulo = new QLabel(QStringLiteral("Ficheros de Solicitudes"), this);
    titulo->setObjectName(QStringLiteral("lblSolicitudes"));
    QFont letra = titulo->font();
    letra.setBold(true);
    titulo->setFont(letra);

    cboSolicitudes = new ListaDatos(this);
    cboSolicitudes->setObjectName(QStringLiteral("cboSolicitudes"));
    titulo->setBuddy(cboSolicitudes);
    // The list's own columns stay when the table is bound again after a deletion.
    cboSolicitudes->FijaColumnas({QStringLiteral("DNI"), QStringLiteral("Cuerpo"), QStringLiteral("Grupo"),
                                  QStringLiteral("Fichero"), QStringLiteral("DescCuerpo")},
                                 {QStringLiteral("DNI"), QStringLiteral("Categoría"), QStringLiteral("Grupo"),
                                  QStringLiteral("Fichero"), QStringLiteral("Descripción")});
    // Wide enough for what each column can hold (the description has up to 60 characters), in the
    // font in use; the list is as wide as its popup, so the popup opens right under it.
    const QFontMetrics letras = cboSolicitudes->fontMetrics();
    const int margen = letras.averageCharWidth() * 3;
    const int anchos[] = {letras.horizontalAdvance(QStringLiteral("00000000W")) + margen,
                          letras.horizontalAdvance(QStringLiteral("Categoría")) + margen,
                          letras.horizontalAdvance(QStringLiteral("Grupo")) + margen,
                          letras.horizontalAdvance(QStringLiteral("00000000W______0W.doc")) + margen,
                          letras.horizontalAdvance(QString(60, QLatin1Char('n'))) + margen};
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        cboSolicitudes->FijaAnchoColumna(i, anchos[i]);
        total += anchos[i];
    }
    cboSolicitudes->setMinimumWidth(total + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);

    cmdCargar = new QPushButton(QStringLiteral("Cargar Solicitud"), this);
    cmdCargar->setObjectName(QStringLiteral("cmdCargar"));
    cmdCargar->setDefault(true);
    cmdBorrar = new QPushButton(QStringLiteral("Borrar Solicitud"), this);
    cmdBorrar->setObjectName(QStringLiteral("cmdBorrar"));
    cmdNueva = new QPushButton(QStringLiteral("Solicitud Nueva"), this);
    cmdNueva->setObjectName(QStringLiteral("cmdNueva"));

    // Room around the captions, which otherwise touch the edges of the buttons.
    for (QPushButton* boton : {cmdCargar, cmdBorrar, cmdNueva})
        boton->setMinimumWidth(boton->sizeHint().width() + margen);

    auto* botones = new QHBoxLayout;
    botones->addWidget(cmdCargar);
    botones->addWidget(cmdBorrar);
    botones->addStretch();
    botones->addWidget(cmdNueva);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(titulo);
    capa->addWidget(cboSolicitudes);
    capa->addSpacing(12);
    capa->addLayout(botones);

    setTabOrder(cboSolicitudes, cmdCargar);
    setTabOrder(cmdCargar, cmdBorrar);
    setTabOrder(cmdBorrar, cmdNueva);
    cboSolicitudes->setFocus();

    connect(cmdCargar, &QPushButton::clicked, this, &frmSeleccion::Cargar);
    connect(cmdBorrar, &QPushButton::clicked, this, &frmSeleccion::Borrar);
    connect(cmdNueva, &QPushButton::clicked, this, &frmSeleccion::Nueva);

    if (m_sesion.rsSolicitudesUsuario && m_sesion.rsSolicitudesUsuario->RecordCount() > 0) EnlazaLista();
}

void frmSeleccion::EnlazaLista()
{
    EnlazaCombo(cboSolicitudes, m_sesion.rsSolicitudesUsuario);
}

QString frmSeleccion::Elegida()
{
    // A typed text that is not one of the rows chooses nothing either: it has no file behind it.
    const QString fichero = cboSolicitudes->Texto().isEmpty() ? QString() : cboSolicitudes->Valor();
    if (fichero.isEmpty())
        m_sesion.Mensajes().Aviso(QStringLiteral("Seleccione una Solicitud"), TituloSolicitudes);
    return fichero;
}

void frmSeleccion::Continua()
{
    if (!CargaYAbreSolicitud(m_sesion, m_muestra, this)) {
        // "error al cargar plazas" has been shown: the program ends here.
        close();
        QCoreApplication::exit(1);
        return;
    }
    close();
}

void frmSeleccion::Cargar()
{
    const QString fichero = Elegida();
    if (fichero.isEmpty()) return;
    m_sesion.FicheroSolicitud = fichero;
    Continua();
}

void frmSeleccion::Nueva()
{
    m_sesion.FicheroSolicitud.clear();
    Continua();
}

void frmSeleccion::Borrar()
{
    const QString fichero = Elegida();
    if (fichero.isEmpty()) return;
    if (!m_sesion.Mensajes().Pregunta(QStringLiteral("¿Desea borrar esta solicitud?"),
                                      QStringLiteral("Borrar")))
        return;

    m_sesion.FicheroSolicitud = fichero;
    // Either file may already be gone: a failed removal is not reported.
    QFile::remove(m_sesion.RutaTemp + fichero);
    QFile::remove(m_sesion.RutaTemp + NombreFicheroLista(fichero));

    if (CuentaSolicitudes(m_sesion, fichero.left(9)) > 0) {
        EnlazaLista();
    } else {
        cmdCargar->setEnabled(false);
        cmdBorrar->setEnabled(false);
        cmdNueva->setDefault(true);
        cboSolicitudes->FijaTabla(m_sesion.rsSolicitudesUsuario);
    }
    cboSolicitudes->FijaTexto(QString());
    m_sesion.FicheroSolicitud.clear();
}

} // namespace marbel
