#include "frmSeleccion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ListaDatos.h"
#include "Sesion.h"
#include "Solicitudes.h"

namespace marbel {
namespace {
const QString TituloSolicitudes = QStringLiteral("Solicitudes");

// The list as the person reads it: the session's rows, the body's code without its padding, and a
// name of each application (body and group) for the closed list.
RecordsetPtr VistaSolicitudes(const RecordsetPtr& solicitudes);
} // namespace

frmSeleccion::frmSeleccion(Sesion& sesion, MuestraModal muestra, QWidget* parent)
    : QDialog(parent), m_sesion(sesion), m_muestra(std::move(muestra))
{
    setObjectName(QStringLiteral("frmSeleccion"));
    setWindowTitle(QStringLiteral("CargarSolicitud"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* titulo = new QLabel(QStringLiteral("&Ficheros de Solicitudes"), this);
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

    connect(cboSolicitudes->lineEdit(), &QLineEdit::textChanged, this, &frmSeleccion::ActualizaAyuda);

    // The first (or only) application is chosen: "Cargar Solicitud" then loads it at once.
    if (m_sesion.tablas.rsSolicitudesUsuario && m_sesion.tablas.rsSolicitudesUsuario->RecordCount() > 0) {
        EnlazaLista();
        EligePrimera();
    } else {
        cmdCargar->setEnabled(false);
        cmdBorrar->setEnabled(false);
        cmdNueva->setDefault(true);
    }
}

namespace {
RecordsetPtr VistaSolicitudes(const RecordsetPtr& solicitudes)
{
    RecordsetPtr vista = Recordset::Crea();
    vista->AppendField(QStringLiteral("Fichero"), Recordset::adVarChar, 21);
    vista->AppendField(QStringLiteral("DNI"), Recordset::adVarChar, 9);
    vista->AppendField(QStringLiteral("Cuerpo"), Recordset::adVarChar, 6);
    vista->AppendField(QStringLiteral("DescCuerpo"), Recordset::adVarChar, 60);
    vista->AppendField(QStringLiteral("Grupo"), Recordset::adVarChar, 2);
    vista->AppendField(QStringLiteral("Solicitud"), Recordset::adVarChar, 100);
    vista->Open();
    if (!solicitudes || solicitudes->State() != Recordset::adStateOpen) return vista;
    const auto campo = [&](int fila, const char* nombre) {
        return solicitudes->TextAt(fila, solicitudes->FieldIndex(QString::fromLatin1(nombre)));
    };
    for (int f = 0; f < solicitudes->RecordCount(); ++f) {
        QString cuerpo = campo(f, "Cuerpo");
        while (cuerpo.startsWith(u'_'))
            cuerpo.remove(0, 1);
        const QString descripcion = campo(f, "DescCuerpo");
        const QString grupo = campo(f, "Grupo");
        vista->AddNew();
        vista->SetValue(QStringLiteral("Fichero"), campo(f, "Fichero"));
        vista->SetValue(QStringLiteral("DNI"), campo(f, "DNI"));
        vista->SetValue(QStringLiteral("Cuerpo"), cuerpo);
        vista->SetValue(QStringLiteral("DescCuerpo"), descripcion);
        vista->SetValue(QStringLiteral("Grupo"), grupo);
        vista->SetValue(QStringLiteral("Solicitud"),
                        (descripcion.isEmpty() ? QStringLiteral("Cuerpo %1").arg(cuerpo)
                                               : QStringLiteral("%1 (%2)").arg(descripcion, cuerpo)) +
                            QStringLiteral(", grupo %1").arg(grupo));
        vista->Update();
    }
    return vista;
}
} // namespace

void frmSeleccion::EnlazaLista()
{
    // The list shows a copy of the session's table that reads as words: the closed list names the
    // body and group, and the code loses the "_" that pads it in the file name.
    const RecordsetPtr vista = VistaSolicitudes(m_sesion.tablas.rsSolicitudesUsuario);
    cboSolicitudes->Enlaza(vista, QStringLiteral("Fichero"), QStringLiteral("Solicitud"));
    ActualizaAyuda();
}

void frmSeleccion::EligePrimera()
{
    const RecordsetPtr vista = cboSolicitudes->Tabla();
    if (vista && vista->RecordCount() > 0) cboSolicitudes->FijaValor(vista->TextAt(0, 0));
    ActualizaAyuda();
}

void frmSeleccion::ActualizaAyuda()
{
    // The whole name, also when the box is too narrow for it.
    cboSolicitudes->setToolTip(cboSolicitudes->Texto());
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
    m_sesion.solicitud.FicheroSolicitud = fichero;
    Continua();
}

void frmSeleccion::Nueva()
{
    m_sesion.solicitud.FicheroSolicitud.clear();
    Continua();
}

void frmSeleccion::Borrar()
{
    const QString fichero = Elegida();
    if (fichero.isEmpty()) return;
    if (!m_sesion.Mensajes().Pregunta(QStringLiteral("¿Desea borrar esta solicitud?"),
                                      QStringLiteral("Borrar")))
        return;

    m_sesion.solicitud.FicheroSolicitud = fichero;
    // Either file may already be gone: a failed removal is not reported.
    QFile::remove(m_sesion.rutas.RutaTemp + fichero);
    QFile::remove(m_sesion.rutas.RutaTemp + NombreFicheroLista(fichero));

    if (CuentaSolicitudes(m_sesion, fichero.left(9)) > 0) {
        EnlazaLista();
    } else {
        cmdCargar->setEnabled(false);
        cmdBorrar->setEnabled(false);
        cmdNueva->setDefault(true);
        cboSolicitudes->FijaTabla(VistaSolicitudes(m_sesion.tablas.rsSolicitudesUsuario));
    }
    cboSolicitudes->FijaTexto(QString());
    m_sesion.solicitud.FicheroSolicitud.clear();
}

} // namespace marbel
