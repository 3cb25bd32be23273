/*
 * Keeps the list of completed courses: an entry area of four fields above grdDocumentos, which
 * shows the session's rsSolDocumentos. The buttons set m_modo. Aceptar validates the entry area,
 * then writes either to the row whose id is in the hidden txtIdDoc (Modificacion) or to a new row
 * (Alta). It then saves through TerminaEdicion and empties the entry area, which returns the page
 * to Alta. Every handler does nothing until Prepara has given the page a session.
 */
#include "PaginaDocumentos.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "GrillaDatos.h"
#include "OrdenPlazas.h"
#include "PaginaLista.h"
#include "ReglasSolicitud.h"
#include "Sesion.h"

namespace marbel {

namespace {

// Hours or credits: a number, with a decimal comma or point.
bool EsNumero(const QString& texto)
{
    // Two locales are tried so that both "12,5" (Spanish decimal comma) and "12.5" (C locale)
    // count as numbers; text that is blank once trimmed fails both.
    const QString t = texto.trimmed();
    bool ok = false;
    QLocale(QLocale::Spanish, QLocale::Spain).toDouble(t, &ok);
    if (!ok) QLocale::c().toDouble(t, &ok);
    return ok;
}

} // namespace

PaginaDocumentos::PaginaDocumentos(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaginaDocumentos"));
    // Index 4 gives this heading the object name lblGrid_4.
    lblGrid = CreaCabecera(this, 4);
    lblGrid->setText(QStringLiteral("CURSOS REALIZADOS"));
    txtDoc = CreaTexto(this, "txtDoc");
    LimitaLongitud(txtDoc, 100);
    txtNumHoras = CreaTexto(this, "txtNumHoras", 6);
    // Hours or credits: digits with at most one decimal comma or point.
    static const QRegularExpression horas(QStringLiteral("^[0-9]*([.,][0-9]*)?$"));
    // The pattern lets through partial input such as "12," or a lone ",", and accepts it empty;
    // ValidaDocumento later refuses "," because neither locale reads it as a number.
    AdmiteSolo(txtNumHoras, 6, horas, QStringLiteral("Sólo se admiten cifras, con una coma si hace falta"));
    txtFechaFin = CreaTexto(this, "txtFechaFin", 10);
    LimitaLongitud(txtFechaFin, 10);
    txtCentroFormacion = CreaTexto(this, "txtCentroFormacion");
    LimitaLongitud(txtCentroFormacion, 100);
    txtIdDoc = CreaTexto(this, "txtIdDoc");
    txtIdDoc->hide(); // it only holds the id of the row being modified
    cmdAceptarDoc = CreaBoton(this, "cmdAceptarDoc", QStringLiteral("Aceptar"));
    cmdCancelarDoc = CreaBoton(this, "cmdCancelarDoc", QStringLiteral("Cancelar"));
    cmdAddDoc = CreaBoton(this, "cmdAddDoc", QStringLiteral("Añadir"));
    cmdModDoc = CreaBoton(this, "cmdModDoc", QStringLiteral("Modificar"));
    cmdDelDoc = CreaBoton(this, "cmdDelDoc", QStringLiteral("Borrar"));
    grdDocumentos = CreaGrilla(this, "grdDocumentos",
                               {QStringLiteral("IdDocumento"), QStringLiteral("Documento"),
                                QStringLiteral("Horas"), QStringLiteral("Fecha"), QStringLiteral("Centro")},
                               {QStringLiteral("Nº Documento"), QStringLiteral("Descripción Curso"),
                                QStringLiteral("Horas / Créditos"), QStringLiteral("Fecha Fin."),
                                QStringLiteral("Centro Formación")});
    // Only the first four columns get widths here; the fifth, Centro, is left to the grid.
    FijaAnchos(grdDocumentos, {14, 50, 16, 12});

    auto* entrada = new QGroupBox(QStringLiteral("Curso realizado"), this);
    auto* g = new QGridLayout(entrada);
    g->addWidget(CreaEtiqueta(QStringLiteral("Desc. Curso"), txtDoc), 0, 0);
    g->addWidget(txtDoc, 0, 1, 1, 5);
    g->addWidget(CreaEtiqueta(QStringLiteral("Horas / Créditos"), txtNumHoras), 1, 0);
    g->addWidget(txtNumHoras, 1, 1);
    g->addWidget(CreaEtiqueta(QStringLiteral("Fecha Fin."), txtFechaFin), 1, 2);
    g->addWidget(txtFechaFin, 1, 3);
    g->addWidget(CreaEtiqueta(QStringLiteral("Centro Formación"), txtCentroFormacion), 1, 4);
    g->addWidget(txtCentroFormacion, 1, 5);
    // Column 5 holds the two long text fields' second half and takes all the spare width of the
    // frame.
    g->setColumnStretch(5, 1);
    auto* aceptarCancelar = new QHBoxLayout;
    aceptarCancelar->addStretch(1);
    aceptarCancelar->addWidget(cmdAceptarDoc);
    aceptarCancelar->addWidget(cmdCancelarDoc);
    g->addLayout(aceptarCancelar, 2, 0, 1, 6);

    auto* lista = new QGroupBox(QStringLiteral("Documentos"), this);
    auto* capaLista = new QVBoxLayout(lista);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {cmdAddDoc, cmdModDoc, cmdDelDoc})
        botones->addWidget(b);
    botones->addStretch(1);
    capaLista->addLayout(botones);
    capaLista->addWidget(grdDocumentos, 1);

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(lblGrid);
    capa->addWidget(entrada);
    capa->addWidget(lista, 1);

    // Enter moves on through the entry area and, on its last field, accepts it.
    for (QLineEdit* campo : {txtDoc, txtNumHoras, txtFechaFin})
        campo->installEventFilter(new AvanzaConIntro(campo));
    // On the last field Enter clicks Aceptar (while it is enabled) instead of moving on.
    txtCentroFormacion->installEventFilter(new AvanzaConIntro(txtCentroFormacion, cmdAceptarDoc));
    // Delete on the grid deletes the selected rows, Enter takes the selected one to change it.
    connect(grdDocumentos, &GrillaDatos::BorradoPedido, cmdDelDoc, &QAbstractButton::click);
    connect(grdDocumentos, &GrillaDatos::ModificacionPedida, cmdModDoc, &QAbstractButton::click);
}

void PaginaDocumentos::Prepara(Sesion& sesion)
{
    // Later calls only replace the session, so the buttons stay connected once; a second connect
    // would run each handler twice per click.
    const bool primera = !m_sesion;
    m_sesion = &sesion;
    if (!primera) return;
    connect(cmdAceptarDoc, &QPushButton::clicked, this, &PaginaDocumentos::AlAceptar);
    connect(cmdAddDoc, &QPushButton::clicked, this, &PaginaDocumentos::AlAnadir);
    connect(cmdCancelarDoc, &QPushButton::clicked, this, &PaginaDocumentos::AlCancelar);
    connect(cmdModDoc, &QPushButton::clicked, this, &PaginaDocumentos::AlModificar);
    connect(cmdDelDoc, &QPushButton::clicked, this, &PaginaDocumentos::AlBorrar);
}

bool PaginaDocumentos::ValidaDocumento()
{
    // Returns false so that each check below can end with return falla(...).
    const auto falla = [this](QLineEdit* campo, const QString& mensaje) {
        m_sesion->Mensajes().Muestra(mensaje);
        campo->setFocus(Qt::OtherFocusReason);
        // The field stays marked with the reason until it is changed.
        AvisaEnCampo(campo, mensaje);
        return false;
    };
    // Checks run in this order and only the first failure is reported: name, hours present, hours
    // numeric, centre, date present, date readable.
    if (txtDoc->text().isEmpty())
        return falla(txtDoc, QStringLiteral("Es obligatorio rellenar el nombre del documento"));
    if (txtNumHoras->text().isEmpty())
        return falla(txtNumHoras, QStringLiteral("Es obligatorio rellenar el Nº de Horas"));
    if (!EsNumero(txtNumHoras->text()))
        return falla(txtNumHoras, QStringLiteral("El campo Horas / Créditos debe ser un valor numérico"));
    if (txtCentroFormacion->text().isEmpty())
        return falla(txtCentroFormacion,
                     QStringLiteral("Es obligatorio rellenar el nombre del Centro de Formación"));
    if (txtFechaFin->text().isEmpty())
        return falla(txtFechaFin, QStringLiteral("Es obligatorio rellenar la Fecha de Finalización"));
    if (!LeeFecha(txtFechaFin->text().trimmed()).isValid())
        return falla(txtFechaFin, QStringLiteral("El campo Fecha Finalización debe ser un valor tipo fecha"));
    return true;
}

void PaginaDocumentos::LimpiaDocumento()
{
    // Before Prepara there is no session and the entry area is left untouched.
    if (!m_sesion) return;
    for (QLineEdit* t : {txtDoc, txtNumHoras, txtFechaFin, txtCentroFormacion, txtIdDoc})
        t->clear();
    // The focus is moved only while the page is shown; the mode goes back to Alta either way.
    if (isVisible()) txtDoc->setFocus(Qt::OtherFocusReason);
    m_modo = ModoEntrada::Alta;
}

void PaginaDocumentos::AlAceptar()
{
    if (!m_sesion || !ValidaDocumento()) return;
    const RecordsetPtr t = m_sesion->cat.rsSolDocumentos;
    if (!t) return;
    // Writes the fields both modes share; the caller supplies the id because only Alta computes a
    // new one.
    const auto escribe = [&](const QVariant& id) {
        t->SetValue(QStringLiteral("IdDocumento"), id);
        t->SetValue(QStringLiteral("Documento"), txtDoc->text());
        t->SetValue(QStringLiteral("Horas"), txtNumHoras->text());
    };
    // The row is looked up from the first record by the id text in txtIdDoc. If no row matches
    // (Eof), nothing is written, but the grid is still saved and the entry area emptied.
    if (m_modo == ModoEntrada::Modificacion) {
        if (t->RecordCount() > 0) {
            t->MoveFirst();
            t->FindEqual(t->FieldIndex(QStringLiteral("IdDocumento")), txtIdDoc->text());
            if (!t->Eof()) {
                escribe(QVariant(txtIdDoc->text().toLongLong()));
                t->SetValue(QStringLiteral("Fecha"), txtFechaFin->text());
                t->SetValue(QStringLiteral("Centro"), txtCentroFormacion->text());
            }
        }
    } else if (m_modo == ModoEntrada::Alta) {
        // Documents are numbered from 1.
        const qint64 id = std::max<qint64>(SiguienteNumero(t, QStringLiteral("Documento"), true), 1);
        t->AddNew();
        escribe(QVariant(id));
        const QString fecha = txtFechaFin->text().trimmed();
        // ValidaDocumento has already refused unreadable dates, so this branch normally writes
        // Fecha; otherwise the row is added without a date, after a message.
        if (LeeFecha(fecha).isValid())
            t->SetValue(QStringLiteral("Fecha"), fecha);
        else
            m_sesion->Mensajes().Muestra(QStringLiteral("La fecha introducida no es válida"),
                                         QStringLiteral("Concurso de Sanitarios Locales"));
        t->SetValue(QStringLiteral("Centro"), txtCentroFormacion->text());
    }
    // Saves and refreshes the grid first; LimpiaDocumento then empties the fields and resets the
    // mode to Alta.
    TerminaEdicion(grdDocumentos);
    LimpiaDocumento();
}

void PaginaDocumentos::AlAnadir()
{
    if (!m_sesion) return;
    // The entry texts stay as they are.
    m_modo = ModoEntrada::Alta;
    txtDoc->setFocus(Qt::OtherFocusReason);
}

void PaginaDocumentos::AlCancelar()
{
    LimpiaDocumento();
}

void PaginaDocumentos::AlModificar()
{
    // VaASeleccionada succeeds only with exactly one selected row and puts the grid's table on it.
    // With none or several selected, the mode and fields stay as they were.
    if (!m_sesion || !VaASeleccionada(grdDocumentos)) return;
    // The table now stands on the selected row, so each Text call below reads that row.
    const RecordsetPtr t = grdDocumentos->Tabla();
    m_modo = ModoEntrada::Modificacion;
    txtIdDoc->setText(t->Text(QStringLiteral("IdDocumento")));
    txtDoc->setText(t->Text(QStringLiteral("Documento")));
    txtNumHoras->setText(t->Text(QStringLiteral("Horas")));
    txtFechaFin->setText(t->Text(QStringLiteral("Fecha")));
    txtCentroFormacion->setText(t->Text(QStringLiteral("Centro")));
}

void PaginaDocumentos::AlBorrar()
{
    if (!m_sesion) return;
    const RecordsetPtr t = grdDocumentos->Tabla();
    // The bookmarks are taken before the question is asked, so they name the rows selected when
    // Borrar was pressed.
    const std::vector<Recordset::Marcador> filas = grdDocumentos->MarcadoresSeleccionados();
    const QString pregunta =
        filas.size() == 1
            ? QStringLiteral("¿Desea borrar la fila seleccionada?")
            : QStringLiteral("Se van a eliminar %1 entradas. ¿Desea Continuar?").arg(filas.size());
    if (t && PreguntaBorrado(m_sesion->Mensajes(), pregunta) && !filas.empty()) {
        // Bookmarks name rows, not places: each selected row goes, whatever went before it.
        for (Recordset::Marcador m : filas) {
            t->SetBookmark(m);
            t->Delete();
        }
        // Leaves the table on its first remaining row; with none left it is not moved.
        if (t->RecordCount() > 0) t->MoveFirst();
        grdDocumentos->Refresca();
    }
    // The entry area is emptied whether or not anything was deleted.
    LimpiaDocumento();
}

} // namespace marbel
