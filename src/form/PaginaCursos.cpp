/*
 * A page of the application form for training courses: entry fields above a grid of the courses,
 * with each change written to the session's rsSolCursos table. The constructor only builds widgets
 * and layout. Prepara must be called before any button does anything: every handler returns at
 * once while m_sesion is null, and only the first Prepara connects the buttons. Aceptar writes
 * either a new row (mode Alta) or the row whose IdCurso the hidden field holds (mode Modificacion,
 * set by Modificar from the grid's selected row). Cancel, delete and an accept that reaches its
 * table then clear the entry and go back to Alta. Hours and year are checked when their fields
 * lose focus and again on accept.
 */
#include "PaginaCursos.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CamposEntrada.h"
#include "ComprobacionesEntrada.h"
#include "GrillaDatos.h"
#include "OrdenPlazas.h"
#include "PaginaLista.h"
#include "Reloj.h"
#include "Sesion.h"

namespace marbel {

PaginaCursos::PaginaCursos(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaginaCursos"));
    lblGrid = CreaCabecera(this, 1);
    lblGrid->setText(QStringLiteral("CURSOS DE FORMACIÓN DE FUNCIONARIOS (Base tercera 4.)"));
    txtCurso = CreaTexto(this, "txtCurso");
    LimitaLongitud(txtCurso, 100);
    txtHoras = CreaTexto(this, "txtHoras", 5);
    AdmiteSoloCifras(txtHoras, 5);
    txtAno = CreaTexto(this, "txtAno", 4);
    AdmiteSoloCifras(txtAno, 4);
    txtCentro = CreaTexto(this, "txtCentro");
    LimitaLongitud(txtCentro, 100);
    txtIdCurso = CreaTexto(this, "txtIdCurso");
    txtIdCurso->hide(); // it only holds the id of the row being modified
    cmdAceptar = CreaBoton(this, "cmdAceptar", QStringLiteral("Aceptar"));
    cmdCancelar = CreaBoton(this, "cmdCancelar", QStringLiteral("Cancelar"));
    cmdAdd = CreaBoton(this, "cmdAdd", QStringLiteral("Añadir"));
    cmdUpdate = CreaBoton(this, "cmdUpdate", QStringLiteral("Modificar"));
    cmdDel = CreaBoton(this, "cmdDel", QStringLiteral("Borrar"));
    grdCursos = CreaGrilla(
        this, "grdCursos",
        {QStringLiteral("Curso"), QStringLiteral("NHoras"), QStringLiteral("Ano"), QStringLiteral("Centro")},
        {QStringLiteral("Curso"), QStringLiteral("Horas"), QStringLiteral("Año"), QStringLiteral("Centro")});
    FijaAnchos(grdCursos, {60, 6, 6});

    auto* entrada = new QGroupBox(QStringLiteral("Curso"), this);
    auto* g = new QGridLayout(entrada);
    g->addWidget(CreaEtiqueta(QStringLiteral("Curso"), txtCurso), 0, 0);
    g->addWidget(txtCurso, 0, 1, 1, 5);
    g->addWidget(CreaEtiqueta(QStringLiteral("Nº de Horas"), txtHoras), 1, 0);
    g->addWidget(txtHoras, 1, 1);
    g->addWidget(CreaEtiqueta(QStringLiteral("Año"), txtAno), 1, 2);
    g->addWidget(txtAno, 1, 3);
    g->addWidget(CreaEtiqueta(QStringLiteral("Centro"), txtCentro), 1, 4);
    g->addWidget(txtCentro, 1, 5);
    g->setColumnStretch(5, 1);
    auto* aceptarCancelar = new QHBoxLayout;
    aceptarCancelar->addStretch(1);
    aceptarCancelar->addWidget(cmdAceptar);
    aceptarCancelar->addWidget(cmdCancelar);
    g->addLayout(aceptarCancelar, 2, 0, 1, 6);

    auto* lista = new QGroupBox(QStringLiteral("Cursos"), this);
    auto* capaLista = new QVBoxLayout(lista);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdUpdate, cmdDel})
        botones->addWidget(b);
    botones->addStretch(1);
    capaLista->addLayout(botones);
    capaLista->addWidget(grdCursos, 1);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblGrid);
    capa->addWidget(entrada);
    capa->addWidget(lista, 1);

    // Enter moves on through the entry area and, on its last field, accepts it.
    for (QLineEdit* campo : {txtCurso, txtHoras, txtAno})
        campo->installEventFilter(new AvanzaConIntro(campo));
    txtCentro->installEventFilter(new AvanzaConIntro(txtCentro, cmdAceptar));
    // Delete on the grid deletes the selected rows, Enter takes the selected one to change it.
    connect(grdCursos, &GrillaDatos::BorradoPedido, cmdDel, &QAbstractButton::click);
    connect(grdCursos, &GrillaDatos::ModificacionPedida, cmdUpdate, &QAbstractButton::click);

    for (QLineEdit* numero : {txtHoras, txtAno}) {
        // Qt offers an event to the filter installed last first, so this page's eventFilter sees
        // each key in these fields before FiltroTeclas does.
        numero->installEventFilter(new FiltroTeclas(numero, true));
        numero->installEventFilter(this);
    }
}

void PaginaCursos::Prepara(Sesion& sesion)
{
    // Connections are made on the first call only. A second Prepara just changes the session, so
    // each click never runs its handler twice.
    const bool primera = !m_sesion;
    m_sesion = &sesion;
    if (!primera) return;
    connect(cmdAceptar, &QPushButton::clicked, this, &PaginaCursos::AlAceptar);
    connect(cmdAdd, &QPushButton::clicked, this, &PaginaCursos::AlAnadir);
    connect(cmdCancelar, &QPushButton::clicked, this, &PaginaCursos::AlCancelar);
    connect(cmdUpdate, &QPushButton::clicked, this, &PaginaCursos::AlModificar);
    connect(cmdDel, &QPushButton::clicked, this, &PaginaCursos::AlBorrar);
}

bool PaginaCursos::eventFilter(QObject* objeto, QEvent* evento)
{
    // Hours and years are whole numbers: the decimal comma (or what stands for it) is not typed.
    if ((objeto == txtHoras || objeto == txtAno) && evento->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(evento)->text();
        // Only the key's own text is looked at: "1,5" refuses the comma as it is typed. Returning
        // true swallows the key, so it never reaches the field.
        if (t == u"," || t == u"." || t == u"n" || t == u"-") {
            AvisaEnCampo(static_cast<QLineEdit*>(objeto), QStringLiteral("Sólo se admiten números enteros"));
            return true;
        }
    }
    if ((objeto == txtHoras || objeto == txtAno) && evento->type() == QEvent::FocusOut) {
        const auto razon = static_cast<QFocusEvent*>(evento)->reason();
        // Opening a popup or another window (a message box) is not leaving the field.
        if (razon != Qt::PopupFocusReason && razon != Qt::ActiveWindowFocusReason)
            QTimer::singleShot(0, this, [this, objeto] {
                if (objeto == txtHoras)
                    CompruebaHoras();
                else
                    CompruebaAno();
            });
    }
    return QWidget::eventFilter(objeto, evento);
}

bool PaginaCursos::CompruebaHoras()
{
    // An empty field passes here: ValidaCurso reports it with its own message. "0" converts but is
    // below 1, and "abc" does not convert at all; both get the same refusal.
    if (!m_sesion || txtHoras->text().isEmpty()) return true;
    bool entero = false;
    const qint64 horas = txtHoras->text().toLongLong(&entero);
    // The hours are a whole number: a text that is not one is refused like a zero.
    if (entero && horas >= 1) return true;
    Rechaza(txtHoras, QStringLiteral("El número de horas debe ser mayor de 0"));
    return false;
}

void PaginaCursos::Rechaza(QLineEdit* campo, const QString& motivo)
{
    // Said at the field, not in a box: a box would take the next keys typed and leave them
    // nowhere. The wrong text stays selected, so that typing replaces it.
    campo->setFocus(Qt::OtherFocusReason);
    campo->selectAll();
    AvisaEnCampo(campo, motivo);
}

bool PaginaCursos::CompruebaAno()
{
    if (!m_sesion || txtAno->text().isEmpty()) return true;
    bool entero = false;
    const qint64 ano = txtAno->text().toLongLong(&entero);
    // The upper bound follows today's date from Reloj: a year later than the current one is
    // refused, and so is "1949".
    if (entero && ano >= 1950 && ano <= Reloj::Hoy().year()) return true;
    Rechaza(txtAno, QStringLiteral("El año introducido es erróneo (de 1950 a %1)").arg(Reloj::Hoy().year()));
    return false;
}

bool PaginaCursos::ValidaCurso()
{
    // Checked in this order, so only the first empty field is reported. The texts are UTF-8
    // literals ("nº", "año"), which is why they go through fromUtf8.
    const std::pair<QLineEdit*, const char*> obligatorios[] = {
        {txtCurso, "Es obligatorio rellenar el nombre del curso "},
        {txtHoras, "Es obligatorio rellenar el nº de horas del curso "},
        {txtAno, "Es obligatorio rellenar el año de realización del curso "},
        {txtCentro, "Es obligatorio rellenar el centro que impartió el curso "},
    };
    for (const auto& [campo, mensaje] : obligatorios) {
        if (!campo->text().isEmpty()) continue;
        m_sesion->Mensajes().Muestra(QString::fromUtf8(mensaje));
        return false;
    }
    return true;
}

void PaginaCursos::LimpiaCurso()
{
    // The hidden id is cleared too, so a later accept cannot write over the row that was being
    // modified. Focus only moves while the page is shown.
    if (!m_sesion) return;
    for (QLineEdit* t : {txtCurso, txtHoras, txtAno, txtCentro, txtIdCurso})
        t->clear();
    if (isVisible()) txtCurso->setFocus(Qt::OtherFocusReason);
    m_modo = ModoEntrada::Alta;
}

void PaginaCursos::AlAceptar()
{
    if (!m_sesion) return;
    // The hours and year are whole numbers in their ranges, even if their fields were never left.
    if (!ValidaCurso() || !CompruebaHoras() || !CompruebaAno()) return;
    const RecordsetPtr t = m_sesion->cat.rsSolCursos;
    if (!t) return;
    const auto escribe = [&](const QVariant& id) {
        t->SetValue(QStringLiteral("IdCurso"), id);
        t->SetValue(QStringLiteral("Curso"), txtCurso->text());
        t->SetValue(QStringLiteral("NHoras"), QVariant(txtHoras->text().toLongLong()));
        t->SetValue(QStringLiteral("Ano"), QVariant(txtAno->text().toLongLong()));
        t->SetValue(QStringLiteral("Centro"), txtCentro->text());
    };
    // The row is looked up again by IdCurso, from the first row of the catalog table, rather than
    // taken from the grid. If no row has that id, nothing is written, but the entry is still
    // cleared below.
    if (m_modo == ModoEntrada::Modificacion) {
        if (t->RecordCount() > 0) {
            t->MoveFirst();
            t->FindEqual(t->FieldIndex(QStringLiteral("IdCurso")), txtIdCurso->text());
            if (!t->Eof()) escribe(QVariant(txtIdCurso->text().toLongLong()));
        }
    } else if (m_modo == ModoEntrada::Alta) {
        // A new row takes the next number from SiguienteNumero as its IdCurso before its fields
        // are written.
        const qint64 id = SiguienteNumero(t, QStringLiteral("curso"), true);
        t->AddNew();
        escribe(QVariant(id));
    }
    TerminaEdicion(grdCursos);
    LimpiaCurso();
}

void PaginaCursos::AlAnadir()
{
    if (!m_sesion) return;
    // The entry texts stay as they are.
    m_modo = ModoEntrada::Alta;
    txtCurso->setFocus(Qt::OtherFocusReason);
}

void PaginaCursos::AlCancelar()
{
    LimpiaCurso();
}

void PaginaCursos::AlModificar()
{
    // Nothing happens when VaASeleccionada fails. Otherwise the fields are filled from the grid
    // table's current row, including the hidden id that AlAceptar later uses to find the row.
    if (!m_sesion || !VaASeleccionada(grdCursos)) return;
    const RecordsetPtr t = grdCursos->Tabla();
    m_modo = ModoEntrada::Modificacion;
    txtIdCurso->setText(t->Text(QStringLiteral("IdCurso")));
    txtCurso->setText(t->Text(QStringLiteral("Curso")));
    txtHoras->setText(t->Text(QStringLiteral("NHoras")));
    txtCentro->setText(t->Text(QStringLiteral("Centro")));
    txtAno->setText(t->Text(QStringLiteral("Ano")));
}

void PaginaCursos::AlBorrar()
{
    if (!m_sesion) return;
    if (VaASeleccionada(grdCursos) &&
        PreguntaBorrado(m_sesion->Mensajes(), QStringLiteral("¿Desea borrar la fila seleccionada?"))) {
        // Delete removes the grid table's current row only after the question is answered yes.
        // LimpiaCurso runs either way, so a modification that was pending is dropped.
        grdCursos->Tabla()->Delete();
        grdCursos->Refresca();
    }
    LimpiaCurso();
}

} // namespace marbel
