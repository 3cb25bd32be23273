/*
 * Builds and drives the personal-data page of the application. Construye creates every control
 * inside four group boxes. AsignaClaves tags the controls named in CamposDatosPersonales with
 * their key, and Conecta wires option toggles and list choices to the rules and the list cascades.
 * AplicaRegla reads the options through Opciones, asks PasosRegla for steps and applies each one
 * to the child found by object name, so the names given in Construye are what rules, keys and
 * records depend on. eventFilter defers the leave checks to AlSalir, which checks dates and NIFs.
 * Registro and Aplica move the page to and from a RegistroSolicitud.
 */
#include "PaginaDatosPersonales.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CamposSolicitud.h"
#include "CamposEntrada.h"
#include "ComprobacionesEntrada.h"
#include "ListaDatos.h"
#include "PaginaLista.h"
#include "ReglasSolicitud.h"
#include "Reloj.h"
#include "ServicioMensajes.h"

namespace marbel {

namespace {

// The field becomes the label's buddy, so the label's mnemonic moves the focus to the field; the
// caller places both in a layout.
QLabel* Etiqueta(const QString& texto, QWidget* campo, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setBuddy(campo);
    return l;
}

// One option pair, exclusive even when both sit in the same frame as other options.
QButtonGroup* Par(QRadioButton* a, QRadioButton* b)
{
    // The group takes the first button's parent at the time of the call, and every call here comes
    // before the buttons are laid out, so the group belongs to the page and goes with it; the
    // return value is not needed.
    auto* g = new QButtonGroup(a->parent());
    g->addButton(a);
    g->addButton(b);
    return g;
}

// Sets an option, also off when its pair is exclusive (a saved document may hold both off).
void FijaOpcion(QRadioButton* o, bool marcado)
{
    // Returns early when the option already has the wanted state, so the group's exclusivity is
    // left alone.
    if (o->isChecked() == marcado) return;
    QButtonGroup* g = o->group();
    // An exclusive group ignores unchecking its checked button, so exclusivity is lifted for the
    // call and restored after it; e.g. unchecking optDiscNo while optDiscSi is off leaves both
    // off.
    if (!marcado && g) g->setExclusive(false);
    o->setChecked(marcado);
    if (!marcado && g) g->setExclusive(true);
}

// A control that keeps its place in the layout while hidden, so the page does not jump.
void ConservaSitio(QWidget* w)
{
    // sizePolicy returns a copy, so the policy is changed and then set back on the widget.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

} // namespace

// Called by the three cascade handlers after they have set the recordset's filter; EnlazaCombo
// rebinds the list to the filtered rows.
void ReenlazaDependiente(ListaDatos* lista, const RecordsetPtr& tabla)
{
    EnlazaCombo(lista, tabla);
    // A value still offered is emptied; one that no longer is stays as typed.
    if (lista->EsElemento()) lista->FijaValor(QString());
}

// The order matters: AsignaClaves finds controls by the object names Construye gives them, and
// Conecta wires controls that must already exist. m_mensajes is kept as a reference, so the
// service must outlive the page.
PaginaDatosPersonales::PaginaDatosPersonales(ServicioMensajes& mensajes, QWidget* parent)
    : QWidget(parent), m_mensajes(mensajes)
{
    setObjectName(QStringLiteral("PaginaDatosPersonales"));
    Construye();
    AsignaClaves();
    Conecta();
}

// With caracteres above 0 the width is that of caracteres + 1 zeros in the field's font plus a
// fixed 14 pixels; e.g. a date field (10) fits eleven zeros. Every field made here gets the page
// as event filter, which handles selection on focus, NIF keys and the leave checks.
QLineEdit* PaginaDatosPersonales::Texto(const char* nombre, int caracteres)
{
    auto* t = new QLineEdit(this);
    t->setObjectName(QString::fromLatin1(nombre));
    // Codes and dates get the width of what they hold; names and addresses share what is left.
    if (caracteres > 0)
        t->setFixedWidth(t->fontMetrics().horizontalAdvance(QString(caracteres + 1, QLatin1Char('0'))) + 14);
    t->installEventFilter(this);
    return t;
}

// Only creates and names the list; its columns and widths are set later in Construye.
ListaDatos* PaginaDatosPersonales::Lista(const char* nombre)
{
    auto* l = new ListaDatos(this);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

// Created with the page as parent; Par groups the pair under that parent before layouts move the
// option into its frame.
QRadioButton* PaginaDatosPersonales::Opcion(const char* nombre, const QString& texto)
{
    auto* o = new QRadioButton(texto, this);
    o->setObjectName(QString::fromLatin1(nombre));
    return o;
}

// Creates the controls frame by frame, then the page grid, the list columns, the Tab order, the
// accessible names and the starting options. Every control that a rule, key or record refers to
// gets an object name here.
void PaginaDatosPersonales::Construye()
{
    lblGrid = new QLabel(this);
    lblGrid->setObjectName(QStringLiteral("lblGrid"));
    QFont negrita = lblGrid->font();
    negrita.setBold(true);
    lblGrid->setFont(negrita);

    // Personal data ------------------------------------------------------------------------------
    fraPersonales = new QGroupBox(QStringLiteral("Datos Personales"), this);
    fraPersonales->setObjectName(QStringLiteral("fraPersonales"));
    txtApellido1 = Texto("txtApellido1");
    txtApellido2 = Texto("txtApellido2");
    txtNombre = Texto("txtNombre");
    txtDNI = Texto("txtDNI", 9);
    // The field is drawn for 9 characters and also limited to 9; eventFilter tabs on when a key
    // release leaves exactly 9.
    LimitaLongitud(txtDNI, 9);
    txtFecNacimiento = Texto("txtFecNacimiento", 10);
    // Made in reading order, which is the order the Tab key follows.
    txtTelefono = Texto("txtTelefono", 12);
    // Drawn 12 characters wide but allowed 15, so a longer number scrolls inside the field.
    LimitaLongitud(txtTelefono, 15);
    txtDomicilio = Texto("txtDomicilio");
    txtLocalidad = Texto("txtLocalidad");
    cboProvincia = Lista("cboProvincia");
    txtCP = Texto("txtCP", 5);
    LimitaLongitud(txtCP, 5);
    {
        auto* g = new QGridLayout(fraPersonales);
        // f counts grid rows and moves on only after the last widget of a row, so the NIF and the
        // birth date share row 3, the province and postcode row 7, and the disability frame lands
        // on row 8.
        int f = 0;
        g->addWidget(Etiqueta(QStringLiteral("Primer Apellido"), txtApellido1, this), f, 0);
        // Long fields span columns 1 to 3; short ones sit in column 1 with a second label and
        // field in columns 2 and 3.
        g->addWidget(txtApellido1, f++, 1, 1, 3);
        g->addWidget(Etiqueta(QStringLiteral("Segundo Apellido"), txtApellido2, this), f, 0);
        g->addWidget(txtApellido2, f++, 1, 1, 3);
        g->addWidget(Etiqueta(QStringLiteral("Nombre"), txtNombre, this), f, 0);
        g->addWidget(txtNombre, f++, 1, 1, 3);
        g->addWidget(Etiqueta(QStringLiteral("NIF"), txtDNI, this), f, 0);
        g->addWidget(txtDNI, f, 1);
        g->addWidget(Etiqueta(QStringLiteral("Fec Nacimiento"), txtFecNacimiento, this), f, 2,
                     Qt::AlignRight);
        g->addWidget(txtFecNacimiento, f++, 3);
        g->addWidget(Etiqueta(QStringLiteral("Teléfono"), txtTelefono, this), f, 0);
        g->addWidget(txtTelefono, f++, 1);
        g->addWidget(Etiqueta(QStringLiteral("Domicilio"), txtDomicilio, this), f, 0);
        g->addWidget(txtDomicilio, f++, 1, 1, 3);
        g->addWidget(Etiqueta(QStringLiteral("Localidad"), txtLocalidad, this), f, 0);
        g->addWidget(txtLocalidad, f++, 1, 1, 3);
        g->addWidget(Etiqueta(QStringLiteral("Provincia"), cboProvincia, this), f, 0);
        g->addWidget(cboProvincia, f, 1);
        g->addWidget(Etiqueta(QStringLiteral("Cº Postal"), txtCP, this), f, 2, Qt::AlignRight);
        g->addWidget(txtCP, f++, 3);

        fraDiscapacidad = new QGroupBox(QStringLiteral("Discapacidad"), this);
        fraDiscapacidad->setObjectName(QStringLiteral("fraDiscapacidad"));
        optDiscNo = Opcion("optDiscNo", QStringLiteral("No"));
        optDiscSi = Opcion("optDiscSi", QStringLiteral("Sí"));
        Par(optDiscNo, optDiscSi);
        txtTipoDisc = Texto("txtTipoDisc");
        txtAdaptaciones = Texto("txtAdaptaciones");
        lblTipoDis = Etiqueta(QStringLiteral("Tipo"), txtTipoDisc, this);
        lblTipoDis->setObjectName(QStringLiteral("lblTipoDis"));
        lblAdap = Etiqueta(QStringLiteral("Adaptaciones Precisas"), txtAdaptaciones, this);
        lblAdap->setObjectName(QStringLiteral("lblAdap"));
        for (QWidget* w : {static_cast<QWidget*>(txtTipoDisc), static_cast<QWidget*>(txtAdaptaciones),
                           static_cast<QWidget*>(lblTipoDis), static_cast<QWidget*>(lblAdap)})
            ConservaSitio(w);
        auto* d = new QGridLayout(fraDiscapacidad);
        auto* opciones = new QHBoxLayout;
        opciones->addWidget(optDiscNo);
        opciones->addWidget(optDiscSi);
        opciones->addStretch();
        d->addLayout(opciones, 0, 0, 1, 2);
        d->addWidget(lblTipoDis, 1, 0);
        d->addWidget(txtTipoDisc, 1, 1);
        d->addWidget(lblAdap, 2, 0);
        d->addWidget(txtAdaptaciones, 2, 1);
        // The disability frame spans all four columns of the personal-data grid, below the address
        // rows.
        g->addWidget(fraDiscapacidad, f++, 0, 1, 4);
        g->setColumnStretch(1, 1);
        // The empty row after the last one (row 9) takes the spare height, so the rows above keep
        // their size.
        g->setRowStretch(f, 1);
    }

    // Professional data and administrative situation ---------------------------------------------
    fraProfesionales = new QGroupBox(QStringLiteral("Datos Profesionales"), this);
    fraProfesionales->setObjectName(QStringLiteral("fraProfesionales"));
    cboCuerpo = Lista("cboCuerpo");
    cboCuerpo->FijaColumnas(
        {QStringLiteral("CodCuerpo"), QStringLiteral("DescCuerpo"), QStringLiteral("Grupo")},
        {QStringLiteral("Código"), QStringLiteral("Categoría"), QStringLiteral("Grupo")});
    // 900 and 5700 twips.
    cboCuerpo->FijaAnchoColumna(0, 60);
    cboCuerpo->FijaAnchoColumna(1, 380);
    cboGrupo = Lista("cboGrupo");
    lblCat = new QLabel(this);
    lblCat->setObjectName(QStringLiteral("lblCat"));
    lblCat->setWordWrap(true);
    // Room for two lines is reserved, so a category text that wraps once does not make the frame
    // taller.
    lblCat->setMinimumHeight(lblCat->fontMetrics().height() * 2);
    lblCat->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont cursiva = lblCat->font();
    cursiva.setItalic(true);
    lblCat->setFont(cursiva);
    txtNRP = Texto("txtNRP", 12);
    txtFechaIngreso = Texto("txtFechaIngreso", 10);
    fraSitAdmva = new QGroupBox(QStringLiteral("Situación Administrativa"), this);
    fraSitAdmva->setObjectName(QStringLiteral("fraSitAdmva"));
    optActivo = Opcion("optActivo", QStringLiteral("Activo"));
    optOtras = Opcion("optOtras", QStringLiteral("Otras"));
    Par(optActivo, optOtras);
    cboSituaciones = Lista("cboSituaciones");
    cboSituaciones->FijaColumnas(
        {QStringLiteral("CodSituacion"), QStringLiteral("Situacion"), QStringLiteral("esOtras")},
        {QStringLiteral("Codigo"), QStringLiteral("Situacion"), QStringLiteral("esOtras")});
    // Width 0 keeps the esOtras column out of sight in the drop-down; Opciones still reads it by
    // name.
    cboSituaciones->FijaAnchoColumna(2, 0);
    txtSitAdm = Texto("txtSitAdm");
    txtFechaSit = Texto("txtFechaSit", 10);
    lblFechaSit = Etiqueta(QStringLiteral("Fecha"), txtFechaSit, this);
    lblFechaSit->setObjectName(QStringLiteral("lblFechaSit"));
    for (QWidget* w : {static_cast<QWidget*>(cboSituaciones), static_cast<QWidget*>(txtSitAdm),
                       static_cast<QWidget*>(txtFechaSit), static_cast<QWidget*>(lblFechaSit)})
        ConservaSitio(w);
    {
        auto* s = new QGridLayout(fraSitAdmva);
        s->addWidget(optActivo, 0, 0);
        s->addWidget(optOtras, 0, 1);
        // The situation list shares the option row; txtSitAdm gets a whole row and the date sits
        // at the right below it.
        s->addWidget(cboSituaciones, 0, 2, 1, 2);
        s->addWidget(txtSitAdm, 1, 0, 1, 4);
        s->addWidget(lblFechaSit, 2, 2, Qt::AlignRight);
        s->addWidget(txtFechaSit, 2, 3);
        s->setColumnStretch(3, 1);

        auto* g = new QGridLayout(fraProfesionales);
        g->addWidget(Etiqueta(QStringLiteral("Cuerpo o Escala"), cboCuerpo, this), 0, 0);
        g->addWidget(cboCuerpo, 0, 1, 1, 3);
        g->addWidget(lblCat, 1, 1, 1, 3);
        g->addWidget(Etiqueta(QStringLiteral("Grupo"), cboGrupo, this), 2, 0);
        g->addWidget(cboGrupo, 2, 1);
        g->addWidget(Etiqueta(QStringLiteral("NºRegistro Personal"), txtNRP, this), 2, 2, Qt::AlignRight);
        g->addWidget(txtNRP, 2, 3);
        g->addWidget(
            Etiqueta(QStringLiteral("Fecha Ingreso en la categoría como fijo"), txtFechaIngreso, this), 3, 0,
            1, 3);
        g->addWidget(txtFechaIngreso, 3, 3);
        // The administrative-situation frame is placed inside the professional frame; adding it to
        // this layout reparents it from the page to fraProfesionales.
        g->addWidget(fraSitAdmva, 4, 0, 1, 4);
        g->setColumnStretch(1, 1);
        // Row 5 is empty and takes the spare height below the situation frame.
        g->setRowStretch(5, 1);
    }

    // Conditions of the application -------------------------------------------------------------
    Frame1 = new QGroupBox(QStringLiteral("Datos del Concurso"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    fraForzVol = new QGroupBox(QStringLiteral("Participación"), this);
    fraForzVol->setObjectName(QStringLiteral("fraForzVol"));
    optVoluntario = Opcion("optVoluntario", QStringLiteral("Voluntario"));
    optForzoso = Opcion("optForzoso", QStringLiteral("Forzoso"));
    Par(optVoluntario, optForzoso);
    fraAcopPetConyu = new QGroupBox(this);
    fraAcopPetConyu->setObjectName(QStringLiteral("fraAcopPetConyu"));
    optPetConyugeSi = Opcion("optPetConyugeSi", QStringLiteral("Sí"));
    optPetConyugeNo = Opcion("optPetConyugeNo", QStringLiteral("No"));
    Par(optPetConyugeSi, optPetConyugeNo);
    // Its caption is long: it wraps inside the frame instead of widening the column.
    fraDNIConyuge = new QGroupBox(this);
    fraDNIConyuge->setObjectName(QStringLiteral("fraDNIConyuge"));
    // Kept local with no object name, so no rule step or record entry can reach this label.
    auto* lblConyuge =
        new QLabel(QStringLiteral("Datos del/la solicitante con el/la que condiciona su solicitud"), this);
    lblConyuge->setWordWrap(true);
    txtConyuApellido1 = Texto("txtConyuApellido1");
    txtCOnyuApellido2 = Texto("txtCOnyuApellido2");
    txtConyuNombre = Texto("txtConyuNombre");
    txtDNIConyuge = Texto("txtDNIConyuge", 9);
    LimitaLongitud(txtDNIConyuge, 9);
    // The frame's own caption is "Solicita Reingeso"; the line inside reads it correctly.
    fraReingreso = new QGroupBox(this);
    fraReingreso->setObjectName(QStringLiteral("fraReingreso"));
    fraReingreso->setAccessibleName(QStringLiteral("Solicita Reingeso"));
    optReingesoSi = Opcion("optReingesoSi", QStringLiteral("Sí"));
    optReingresoNo = Opcion("optReingresoNo", QStringLiteral("No"));
    Par(optReingesoSi, optReingresoNo);
    fraPreferencia = new QGroupBox(QStringLiteral("Preferencia que alega"), this);
    fraPreferencia->setObjectName(QStringLiteral("fraPreferencia"));
    cboPrefArea = Lista("cboPrefArea");
    cboPrefProvincia = Lista("cboPrefProvincia");
    cboPrefLocalidad = Lista("cboPrefLocalidad");
    {
        auto* fv = new QHBoxLayout(fraForzVol);
        fv->addWidget(optVoluntario);
        fv->addWidget(optForzoso);
        fv->addStretch();

        auto* ac = new QHBoxLayout(fraAcopPetConyu);
        auto* lblAcop = new QLabel(QStringLiteral("Condiciona su solicitud por convivencia familiar"), this);
        lblAcop->setWordWrap(true);
        lblAcop->setBuddy(optPetConyugeSi);
        // Stretch 1 gives the spare width to the wrapping label and keeps the two options at the
        // right.
        ac->addWidget(lblAcop, 1);
        ac->addWidget(optPetConyugeSi);
        ac->addWidget(optPetConyugeNo);

        auto* dc = new QGridLayout(fraDNIConyuge);
        dc->addWidget(lblConyuge, 0, 0, 1, 4);
        dc->addWidget(Etiqueta(QStringLiteral("Primer Apellido"), txtConyuApellido1, this), 1, 0);
        dc->addWidget(txtConyuApellido1, 1, 1, 1, 3);
        dc->addWidget(Etiqueta(QStringLiteral("Segundo Apellido"), txtCOnyuApellido2, this), 2, 0);
        dc->addWidget(txtCOnyuApellido2, 2, 1, 1, 3);
        // The name as wide as the surnames; the NIF on a line of its own.
        dc->addWidget(Etiqueta(QStringLiteral("Nombre"), txtConyuNombre, this), 3, 0);
        dc->addWidget(txtConyuNombre, 3, 1, 1, 3);
        dc->addWidget(Etiqueta(QStringLiteral("NIF"), txtDNIConyuge, this), 4, 0);
        dc->addWidget(txtDNIConyuge, 4, 1);
        dc->setColumnStretch(1, 1);

        auto* re = new QHBoxLayout(fraReingreso);
        // As in the frame above, the label takes the spare width and the options stay at the
        // right.
        re->addWidget(Etiqueta(QStringLiteral("Solicita Reingreso"), optReingesoSi, this), 1);
        re->addWidget(optReingesoSi);
        re->addWidget(optReingresoNo);

        auto* pr = new QGridLayout(fraPreferencia);
        pr->addWidget(Etiqueta(QStringLiteral("Área"), cboPrefArea, this), 0, 0);
        pr->addWidget(cboPrefArea, 0, 1);
        // cboPrefProvincia holds zones: its columns are set below with CodZona first, and
        // AlElegirAreaPreferencia filters it by CodArea.
        pr->addWidget(Etiqueta(QStringLiteral("ZBS"), cboPrefProvincia, this), 1, 0);
        pr->addWidget(cboPrefProvincia, 1, 1);
        pr->addWidget(Etiqueta(QStringLiteral("Localidad"), cboPrefLocalidad, this), 2, 0);
        pr->addWidget(cboPrefLocalidad, 2, 1);
        pr->setColumnStretch(1, 1);

        auto* v = new QVBoxLayout(Frame1);
        v->addWidget(fraForzVol);
        v->addWidget(fraAcopPetConyu);
        v->addWidget(fraDNIConyuge);
        v->addWidget(fraReingreso);
        v->addWidget(fraPreferencia);
        // The stretch keeps the five frames at the top of the conditions column.
        v->addStretch();
    }

    // The current post ---------------------------------------------------------------------------
    fraDestino = new QGroupBox(QStringLiteral("Puesto de trabajo actual"), this);
    fraDestino->setObjectName(QStringLiteral("fraDestino"));
    OptSi = Opcion("OptSi", QStringLiteral("Sí"));
    OptNo = Opcion("OptNo", QStringLiteral("No"));
    Par(OptSi, OptNo);
    fraDefTemp = new QGroupBox(this);
    fraDefTemp->setObjectName(QStringLiteral("fraDefTemp"));
    optDefinitivo = Opcion("optDefinitivo", QStringLiteral("De carácter definitivo"));
    optTemporal = Opcion("optTemporal", QStringLiteral("De carácter provisional"));
    Par(optDefinitivo, optTemporal);
    txtFecPosesion = Texto("txtFecPosesion", 10);
    lblPosesion = Etiqueta(QStringLiteral("Fecha toma posesión"), txtFecPosesion, this);
    lblPosesion->setObjectName(QStringLiteral("lblPosesion"));
    // The posesión date and its label keep their place when hidden, so the options in fraDefTemp
    // do not shift.
    ConservaSitio(txtFecPosesion);
    ConservaSitio(lblPosesion);
    Frame7 = new QGroupBox(QStringLiteral("Servicio de Salud"), this);
    Frame7->setObjectName(QStringLiteral("Frame7"));
    optSSRedsa = Opcion("optSSRedsa", QStringLiteral("REDSA"));
    optSSOtros = Opcion("optSSOtros", QStringLiteral("Otros"));
    Par(optSSRedsa, optSSOtros);
    txtSS = Texto("txtSS");
    ConservaSitio(txtSS);
    Frame3 = new QGroupBox(QStringLiteral("Puesto"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    txtPuesto = Texto("txtPuesto");
    txtLocalidadPuesto = Texto("txtLocalidadPuesto");
    txtProvinciaPuesto = Texto("txtProvinciaPuesto");
    cboProvinciasReg = Lista("cboProvinciasReg");
    cboAreaReg = Lista("cboAreaReg");
    cboZBSReg = Lista("cboZBSReg");
    cboLocalidadesReg = Lista("cboLocalidadesReg");
    txtDemarDest = Texto("txtDemarDest");
    txtLocaDest = Texto("txtLocaDest");
    {
        auto* dt = new QHBoxLayout(fraDefTemp);
        dt->addWidget(optDefinitivo);
        dt->addWidget(optTemporal);
        dt->addSpacing(12);
        dt->addWidget(lblPosesion);
        dt->addWidget(txtFecPosesion);
        dt->addStretch();

        auto* ss = new QHBoxLayout(Frame7);
        ss->addWidget(optSSRedsa);
        ss->addWidget(optSSOtros);
        // The other-service text takes all the width the two options leave.
        ss->addWidget(txtSS, 1);

        auto* p = new QGridLayout(Frame3);
        p->addWidget(Etiqueta(QStringLiteral("Institución"), txtPuesto, this), 0, 0);
        p->addWidget(txtPuesto, 0, 1);
        p->addWidget(Etiqueta(QStringLiteral("Localidad"), txtLocalidadPuesto, this), 0, 2, Qt::AlignRight);
        p->addWidget(txtLocalidadPuesto, 0, 3);
        p->addWidget(Etiqueta(QStringLiteral("Provincia"), txtProvinciaPuesto, this), 0, 4, Qt::AlignRight);
        p->addWidget(txtProvinciaPuesto, 0, 5);
        p->addWidget(Etiqueta(QStringLiteral("Provincia"), cboProvinciasReg, this), 1, 0);
        p->addWidget(cboProvinciasReg, 1, 1);
        p->addWidget(Etiqueta(QStringLiteral("Área"), cboAreaReg, this), 1, 2, Qt::AlignRight);
        p->addWidget(cboAreaReg, 1, 3);
        p->addWidget(Etiqueta(QStringLiteral("ZBS"), cboZBSReg, this), 1, 4, Qt::AlignRight);
        p->addWidget(cboZBSReg, 1, 5);
        p->addWidget(Etiqueta(QStringLiteral("Localidad"), cboLocalidadesReg, this), 2, 0);
        p->addWidget(cboLocalidadesReg, 2, 1);
        p->addWidget(Etiqueta(QStringLiteral("Demarcacion"), txtDemarDest, this), 2, 2, Qt::AlignRight);
        p->addWidget(txtDemarDest, 2, 3);
        p->addWidget(Etiqueta(QStringLiteral("Localidad"), txtLocaDest, this), 2, 4, Qt::AlignRight);
        p->addWidget(txtLocaDest, 2, 5);
        // The three field columns share the spare width equally; the label columns keep their
        // natural width.
        for (int c : {1, 3, 5})
            p->setColumnStretch(c, 1);

        // The Sí/No line, then what a current post needs: its kind, its health service, the post.
        auto* da = new QGridLayout(fraDestino);
        auto* siNo = new QHBoxLayout;
        siNo->addWidget(Etiqueta(QStringLiteral("Destino Actual"), OptSi, this));
        siNo->addWidget(OptSi);
        siNo->addWidget(OptNo);
        siNo->addStretch();
        // The Sí/No line shares row 0 with the kind of post; the health service and the post span
        // both columns below.
        da->addLayout(siNo, 0, 0);
        da->addWidget(fraDefTemp, 0, 1);
        da->addWidget(Frame7, 1, 0, 1, 2);
        da->addWidget(Frame3, 2, 0, 1, 2);
        da->setColumnStretch(1, 1);
    }

    // Three columns over the current post, which spans the two on the right.
    m_capa = new QGridLayout(this);
    m_capa->setContentsMargins(6, 4, 6, 4);
    m_capa->setVerticalSpacing(4);
    ReparteColumnas(3);

    // Headings in words; the codes a list needs but nobody reads stay out of sight.
    const QString codigo = QStringLiteral("Código");
    // Columns beyond the headings get width 0; e.g. the area lists have three fields and two
    // headings, so CodProvincia (index 2) is out of sight but still readable by name or index.
    const auto columnas = [](ListaDatos* l, const QStringList& campos, const QStringList& titulos) {
        l->FijaColumnas(campos, titulos);
        for (qsizetype c = titulos.size(); c < campos.size(); ++c)
            l->FijaAnchoColumna(int(c), 0);
    };
    // Provinces have as many headings as fields, so none of their columns is hidden.
    for (ListaDatos* l : {cboProvincia, cboProvinciasReg})
        columnas(l, {QStringLiteral("CodProvincia"), QStringLiteral("Provincia")}, {codigo, QStringLiteral("Provincia")});
    columnas(cboGrupo, {QStringLiteral("Grupo")}, {QStringLiteral("Grupo")});
    for (ListaDatos* l : {cboPrefArea, cboAreaReg})
        columnas(l, {QStringLiteral("CodArea"), QStringLiteral("Area"), QStringLiteral("CodProvincia")},
                 {codigo, QStringLiteral("Área")});
    // Zones have five fields and two headings: CodArea, CodProvincia and CodInstitucion (indices 2
    // to 4) get width 0.
    for (ListaDatos* l : {cboPrefProvincia, cboZBSReg})
        columnas(l,
                 {QStringLiteral("CodZona"), QStringLiteral("Zona"), QStringLiteral("CodArea"),
                  QStringLiteral("CodProvincia"), QStringLiteral("CodInstitucion")},
                 {codigo, QStringLiteral("Zona Básica")});
    for (ListaDatos* l : {cboPrefLocalidad, cboLocalidadesReg})
        columnas(l, {QStringLiteral("CodLocalidad"), QStringLiteral("Localidad"), QStringLiteral("CodProvincia")},
                 {codigo, QStringLiteral("Localidad")});

    // One reading order for Tab and Shift+Tab: the personal data, the professional data, the
    // conditions of the application, then the current post. Hidden and disabled controls are
    // passed over by themselves.
    const QList<QWidget*> orden = {
        txtApellido1, txtApellido2, txtNombre, txtDNI, txtFecNacimiento, txtTelefono, txtDomicilio, txtLocalidad,
        cboProvincia, txtCP, optDiscNo, optDiscSi, txtTipoDisc, txtAdaptaciones,
        cboCuerpo, cboGrupo, txtNRP, txtFechaIngreso, optActivo, optOtras, cboSituaciones, txtSitAdm, txtFechaSit,
        optVoluntario, optForzoso, optPetConyugeSi, optPetConyugeNo, txtConyuApellido1, txtCOnyuApellido2,
        txtConyuNombre, txtDNIConyuge, optReingesoSi, optReingresoNo, cboPrefArea, cboPrefProvincia,
        cboPrefLocalidad,
        OptSi, OptNo, optDefinitivo, optTemporal, txtFecPosesion, optSSRedsa, optSSOtros, txtSS,
        txtPuesto, txtLocalidadPuesto, txtProvinciaPuesto, cboProvinciasReg, cboAreaReg, cboZBSReg,
        cboLocalidadesReg, txtDemarDest, txtLocaDest};
    // setTabOrder links one pair at a time, so chaining each control to the one before it gives
    // the whole order; the list of 53 controls makes 52 calls.
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);
    // The controls without a label of their own are named for screen readers here; the others
    // take their label's text (NombraControles).
    txtSitAdm->setAccessibleName(QStringLiteral("Situación administrativa"));
    cboSituaciones->setAccessibleName(QStringLiteral("Situación administrativa"));
    txtSS->setAccessibleName(QStringLiteral("Otro servicio de salud"));
    lblCat->setAccessibleName(QStringLiteral("Categoría"));

    // The designed starting state: nothing asked of the applicant beyond what most applications hold.
    optDiscNo->setChecked(true);
    optActivo->setChecked(true);
    OptNo->setChecked(true);
    optVoluntario->setChecked(true);
    optPetConyugeNo->setChecked(true);
    optReingresoNo->setChecked(true);
    // Runs the rules once on the starting options, so the dependent controls start shown, hidden
    // or enabled to match. Conecta has not run yet, so the setChecked calls above run no rule
    // through a signal.
    for (ReglaDatosPersonales r : {ReglaDatosPersonales::Discapacidad, ReglaDatosPersonales::SituacionAdministrativa,
                                   ReglaDatosPersonales::Destino, ReglaDatosPersonales::Servicio,
                                   ReglaDatosPersonales::PeticionConyuge})
        AplicaRegla(r);
}

// Moves the five top-level widgets into the page grid for one, two or three columns and returns at
// once when the count is unchanged. Before placing them it removes the widgets and resets the
// stretch of columns 0 to 2 and rows 0 to 5, which covers every cell the three layouts use, so no
// stretch from an earlier layout survives.
void PaginaDatosPersonales::ReparteColumnas(int columnas)
{
    if (columnas == m_columnas) return;
    m_columnas = columnas;
    for (QWidget* w : {static_cast<QWidget*>(lblGrid), static_cast<QWidget*>(fraPersonales),
                       static_cast<QWidget*>(fraProfesionales), static_cast<QWidget*>(Frame1),
                       static_cast<QWidget*>(fraDestino)})
        m_capa->removeWidget(w);
    for (int c = 0; c < 3; ++c)
        m_capa->setColumnStretch(c, 0);
    for (int f = 0; f < 6; ++f)
        m_capa->setRowStretch(f, 0);
    // The heading spans every column of the chosen layout: 1, 2 or 3.
    m_capa->addWidget(lblGrid, 0, 0, 1, columnas);
    // Any count of 3 or more is placed as three columns.
    if (columnas >= 3) {
        // Three columns over the current post, which spans the two on the right.
        m_capa->addWidget(fraPersonales, 1, 0, 2, 1);
        m_capa->addWidget(fraProfesionales, 1, 1);
        m_capa->addWidget(Frame1, 1, 2);
        m_capa->addWidget(fraDestino, 2, 1, 1, 2);
        // Personal data get 4 parts of the spare width and the other two columns 5 each.
        m_capa->setColumnStretch(0, 4);
        m_capa->setColumnStretch(1, 5);
        m_capa->setColumnStretch(2, 5);
        // Row 3 is empty and takes the spare height.
        m_capa->setRowStretch(3, 1);
    } else if (columnas == 1) {
        // Very narrow screens (or large text): one frame under another.
        m_capa->addWidget(fraPersonales, 1, 0);
        m_capa->addWidget(fraProfesionales, 2, 0);
        m_capa->addWidget(Frame1, 3, 0);
        m_capa->addWidget(fraDestino, 4, 0);
        m_capa->setColumnStretch(0, 1);
        m_capa->setRowStretch(5, 1);
    } else {
        // Narrow screens: the conditions under the professional data, the current post below all.
        m_capa->addWidget(fraPersonales, 1, 0, 2, 1);
        m_capa->addWidget(fraProfesionales, 1, 1);
        m_capa->addWidget(Frame1, 2, 1);
        m_capa->addWidget(fraDestino, 3, 0, 1, 2);
        m_capa->setColumnStretch(0, 1);
        m_capa->setColumnStretch(1, 1);
        m_capa->setRowStretch(4, 1);
    }
    // Spare height goes below the frames, so they keep their size when parts of them appear.
}

// Gives the narrowest page width a layout needs, from the frames' minimum size hints plus margins
// and spacing. With personales 300, profesionales 280, concurso 260, destino 500, spacing 6 and
// margins of 6 on each side, three columns need 300 + max(280 + 260 + 6, 500) + 12 + 6 = 864, and
// two need max(300 + 280, 500) + 12 + 6 = 598.
int PaginaDatosPersonales::AnchoColumnas(int columnas) const
{
    const QMargins m = m_capa->contentsMargins();
    const int personales = fraPersonales->minimumSizeHint().width();
    const int profesionales = fraProfesionales->minimumSizeHint().width();
    const int concurso = Frame1->minimumSizeHint().width();
    const int destino = fraDestino->minimumSizeHint().width();
    const int bordes = m.left() + m.right() + (columnas - 1) * m_capa->horizontalSpacing();
    // Three: the current post under the two columns on the right. Two: under both columns.
    if (columnas >= 3)
        return personales + std::max(profesionales + concurso + m_capa->horizontalSpacing(), destino) + m.left() +
               m.right() + m_capa->horizontalSpacing();
    return std::max(personales + std::max(profesionales, concurso), destino) + bordes;
}

// With the numbers in AnchoColumnas, a width of 900 gives 3 columns, 700 gives 2 and 590 gives 1.
void PaginaDatosPersonales::AjustaAlAncho(int ancho)
{
    // As many columns as fit whole: a page wider than the screen hides its right side.
    ReparteColumnas(ancho >= AnchoColumnas(3) ? 3 : ancho >= AnchoColumnas(2) ? 2 : 1);
}

// Stores each definition's key as a dynamic property on the control named by d.control; in debug
// builds the assert stops at a definition whose control Construye did not create.
void PaginaDatosPersonales::AsignaClaves()
{
    for (const DefinicionCampo& d : CamposDatosPersonales()) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(d.control));
        Q_ASSERT(w);
        w->setProperty(kPropiedadClave, QString::fromUtf8(d.clave));
    }
    // The date fields, whose leave check in AlSalir is CompruebaFecha.
    m_fechas = {txtFecNacimiento, txtFechaIngreso, txtFechaSit, txtFecPosesion};
}

void PaginaDatosPersonales::Conecta()
{
    // Keys: the numeric fields take digits only; the DNI fields drop separators typed out of habit.
    txtCP->installEventFilter(new FiltroTeclas(txtCP, true));
    txtTelefono->installEventFilter(new FiltroTeclas(txtTelefono, true));
    // These lists take a value only from their items: what is typed finds an item, never
    // becomes the text.
    for (ListaDatos* l : {cboCuerpo, cboGrupo, cboPrefArea, cboPrefProvincia, cboPrefLocalidad, cboProvincia})
        l->FijaSoloElementos(true);

    using R = ReglaDatosPersonales;
    // The toggled value is not used: AplicaRegla reads every option again through Opciones.
    connect(optActivo, &QRadioButton::toggled, this, [this] { AplicaRegla(R::SituacionAdministrativa); });
    connect(cboSituaciones, &ListaDatos::Elegido, this, [this] { AplicaRegla(R::Situacion); });
    // Each pair follows one of its options: toggling either runs the same rule.
    connect(OptSi, &QRadioButton::toggled, this, [this] { AplicaRegla(R::Destino); });
    connect(optDefinitivo, &QRadioButton::toggled, this, [this] { AplicaRegla(R::Caracter); });
    connect(optSSOtros, &QRadioButton::toggled, this, [this] { AplicaRegla(R::Servicio); });
    connect(optDiscSi, &QRadioButton::toggled, this, [this] { AplicaRegla(R::Discapacidad); });
    connect(optPetConyugeSi, &QRadioButton::toggled, this, [this] { AplicaRegla(R::PeticionConyuge); });
    // Forzoso runs its rule only when switched on; going back to Voluntario runs no rule.
    connect(optForzoso, &QRadioButton::toggled, this, [this](bool on) {
        if (on) AplicaRegla(R::Forzoso);
    });
    // The cascades: the registered province filters areas and localidades, the registered area
    // filters zones, and the preferred area filters localidades and zones.
    connect(cboProvinciasReg, &ListaDatos::Elegido, this, [this] { AlElegirProvinciaReg(); });
    connect(cboAreaReg, &ListaDatos::Elegido, this, [this] { AlElegirAreaReg(); });
    connect(cboPrefArea, &ListaDatos::Elegido, this, [this] { AlElegirAreaPreferencia(); });
}

// Option rules -------------------------------------------------------------------------------------

OpcionesDatosPersonales PaginaDatosPersonales::Opciones() const
{
    OpcionesDatosPersonales o;
    o.activo = optActivo->isChecked();
    o.otrasSituaciones = optOtras->isChecked();
    o.situacionEsOtras = cboSituaciones->Columna(QStringLiteral("esOtras")) == QLatin1String("1");
    o.situacion = cboSituaciones->Columna(QStringLiteral("Situacion"));
    o.conDestino = OptSi->isChecked();
    o.definitivo = optDefinitivo->isChecked();
    o.servicioOtros = optSSOtros->isChecked();
    o.discapacidad = optDiscSi->isChecked();
    o.peticionConyuge = optPetConyugeSi->isChecked();
    return o;
}

// Steps come from PasosRegla for this rule and the current options and are applied in order, so a
// Muestra step before an Enfoca step lets the focus reach a control just shown. A name with no
// matching child is skipped, and Marca, Vacia and Escribe do nothing on a control of a kind they
// do not handle.
void PaginaDatosPersonales::AplicaRegla(ReglaDatosPersonales regla)
{
    using Tipo = PasoRegla::Tipo;
    for (const PasoRegla& paso : PasosRegla(regla, Opciones())) {
        QWidget* w = findChild<QWidget*>(paso.control);
        if (!w) continue;
        switch (paso.tipo) {
        case Tipo::Muestra: w->setVisible(paso.valor); break;
        case Tipo::Habilita: w->setEnabled(paso.valor); break;
        case Tipo::Marca:
            // Going through FijaOpcion lets a step turn an exclusive option off. A change made
            // here emits toggled, so the connected rule of that option runs inside this loop.
            if (auto* o = qobject_cast<QRadioButton*>(w)) FijaOpcion(o, paso.valor);
            break;
        case Tipo::Vacia:
            if (auto* t = qobject_cast<QLineEdit*>(w))
                t->clear();
            else if (auto* l = qobject_cast<ListaDatos*>(w))
                l->FijaValor(QString());
            break;
        case Tipo::Escribe:
            if (auto* t = qobject_cast<QLineEdit*>(w)) t->setText(paso.texto);
            break;
        // The focus can only land on a control that is visible and enabled at this step.
        case Tipo::Enfoca: w->setFocus(); break;
        }
    }
}

// Destination and preference cascades -------------------------------------------------------------

void PaginaDatosPersonales::AlElegirProvinciaReg()
{
    // Filters the area and localidad tables by the chosen province code (column 0) and rebinds
    // each; a list with no table yet is skipped. Zones are filtered only when an area is chosen.
    const QString provincia = cboProvinciasReg->Columna(0);
    for (ListaDatos* dependiente : {cboAreaReg, cboLocalidadesReg}) {
        const RecordsetPtr tabla = dependiente->Tabla();
        if (!tabla) continue;
        tabla->SetFilter(CriterioIgual(QStringLiteral("CodProvincia"), provincia));
        ReenlazaDependiente(dependiente, tabla);
    }
}

void PaginaDatosPersonales::AlElegirAreaReg()
{
    // The zones of the chosen area: the code is compared as it is, without a trailing blank.
    const RecordsetPtr zonas = cboZBSReg->Tabla();
    if (!zonas) return;
    zonas->SetFilter(CriterioIgual(QStringLiteral("CodArea"), cboAreaReg->Columna(0)));
    ReenlazaDependiente(cboZBSReg, zonas);
}

// Column 2 of an area row is its hidden CodProvincia, so the localidades follow the area's
// province while the zones follow the area code (column 0). Each list is skipped while it has no
// table.
void PaginaDatosPersonales::AlElegirAreaPreferencia()
{
    if (const RecordsetPtr localidades = cboPrefLocalidad->Tabla()) {
        localidades->SetFilter(CriterioIgual(QStringLiteral("CodProvincia"), cboPrefArea->Columna(2)));
        ReenlazaDependiente(cboPrefLocalidad, localidades);
    }
    if (const RecordsetPtr zonas = cboPrefProvincia->Tabla()) {
        zonas->SetFilter(CriterioIgual(QStringLiteral("CodArea"), cboPrefArea->Columna(0)));
        ReenlazaDependiente(cboPrefProvincia, zonas);
    }
}

// Field checks -------------------------------------------------------------------------------------

bool PaginaDatosPersonales::CompruebaFecha(QLineEdit* campo)
{
    // Checked against today's date from Reloj, so ranges follow the clock at the moment the field
    // is left.
    const ComprobacionFecha r = marbel::CompruebaFecha(campo->text(), Reloj::Hoy());
    static const QString fechaErronea = QStringLiteral("Fecha Errónea");
    static const QString formatoErroneo = QStringLiteral("Formato de Fecha erróneo");
    switch (r.estado) {
    case ComprobacionFecha::Estado::Vacia:
    case ComprobacionFecha::Estado::Valida:
        // An empty field passes untouched; a valid date is rewritten with the text the check
        // returns.
        if (r.estado == ComprobacionFecha::Estado::Valida) campo->setText(r.texto);
        return true;
    case ComprobacionFecha::Estado::NoEsFecha:
        // Only a non-date in the birth date gets the short message; every other refusal gets the
        // two-text exclamation form.
        if (campo == txtFecNacimiento)
            m_mensajes.Muestra(fechaErronea);
        else
            m_mensajes.Muestra(fechaErronea, formatoErroneo, ServicioMensajes::Icono::Exclamacion);
        break;
    case ComprobacionFecha::Estado::FueraDeRango:
        // An out-of-range date also has its field rewritten with the returned text before the
        // message.
        campo->setText(r.texto);
        m_mensajes.Muestra(fechaErronea, formatoErroneo, ServicioMensajes::Icono::Exclamacion);
        break;
    }
    // A refused field gets the focus back and false is returned.
    campo->setFocus(Qt::OtherFocusReason);
    return false;
}

// Runs after a field has lost the focus. The partner's NIF is checked only when not empty and
// keeps its text when refused. The applicant's NIF is checked even when empty; a refused one is
// cleared, and the outcome is signalled through DNIRechazado or DNIAceptado.
void PaginaDatosPersonales::AlSalir(QLineEdit* campo)
{
    if (m_fechas.contains(campo)) {
        CompruebaFecha(campo);
    } else if (campo == txtDNIConyuge) {
        if (!campo->text().isEmpty() && !ValidaDNI(campo, m_mensajes)) campo->setFocus(Qt::OtherFocusReason);
    } else if (campo == txtDNI) {
        if (!ValidaDNI(campo, m_mensajes)) {
            campo->clear();
            campo->setFocus(Qt::OtherFocusReason);
            Q_EMIT DNIRechazado();
        } else {
            Q_EMIT DNIAceptado();
        }
    }
}

bool PaginaDatosPersonales::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* campo = qobject_cast<QLineEdit*>(objeto);
    // Anything that is not a line edit, or is a line edit inside a ListaDatos, is treated as a
    // list and left to its own handling.
    const bool esLista = !campo || qobject_cast<ListaDatos*>(campo->parent());
    switch (evento->type()) {
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (esLista) break;
        const QString t = tecla->text();
        // Returning true swallows the key: '-', '.' and ',' never reach the applicant's NIF, while
        // the partner's NIF keeps '-' and drops only '.' and ','.
        if (campo == txtDNI &&
            (t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String(",")))
            return true;
        if (campo == txtDNIConyuge && (t == QLatin1String(".") || t == QLatin1String(","))) return true;
        break;
    }
    case QEvent::KeyRelease:
        // Any key release that leaves exactly 9 characters, an arrow key included, tabs on;
        // auto-repeat releases are ignored, so a held key does not jump fields.
        if (campo == txtDNI && !static_cast<QKeyEvent*>(evento)->isAutoRepeat() && txtDNI->text().size() == 9)
            PulsaTab(txtDNI);
        break;
    case QEvent::FocusIn:
        if (campo && !esLista) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, campo, [campo] { campo->selectAll(); });
        }
        break;
    case QEvent::FocusOut: {
        const auto razon = static_cast<QFocusEvent*>(evento)->reason();
        // Opening a popup or another window (a message box) is not leaving the field.
        if (campo && !esLista && razon != Qt::PopupFocusReason && razon != Qt::ActiveWindowFocusReason) {
            // The check waits for the next pass of the event loop, after the focus has settled.
            // The QPointer skips a field deleted in the meantime, and the page as timer context
            // drops the call if the page goes.
            QPointer<QLineEdit> p(campo);
            QTimer::singleShot(0, this, [this, p] {
                if (p) AlSalir(p);
            });
        }
        break;
    }
    default:
        break;
    }
    // Only the NIF keys above are consumed; every other event goes on to the base class and the
    // field.
    return QWidget::eventFilter(objeto, evento);
}

// The record ---------------------------------------------------------------------------------------

RegistroSolicitud PaginaDatosPersonales::Registro() const
{
    // Walks CamposDatosPersonales in order, so the record holds one entry per definition even when
    // the control is of no handled kind. Text fields give the same text as text and value; options
    // give only marcado.
    RegistroSolicitud r;
    for (const DefinicionCampo& d : CamposDatosPersonales()) {
        CampoSolicitud c;
        c.control = QString::fromLatin1(d.control);
        c.clave = QString::fromUtf8(d.clave);
        c.tipo = d.tipo;
        QWidget* w = findChild<QWidget*>(c.control);
        if (auto* t = qobject_cast<QLineEdit*>(w)) {
            c.texto = c.valor = t->text();
        } else if (auto* l = qobject_cast<ListaDatos*>(w)) {
            c.texto = l->Texto();
            c.valor = l->Valor();
            // A list gives every column of its chosen row in field order, hidden ones included,
            // and none when no row is chosen or no table is bound.
            if (l->FilaElegida() >= 0 && l->Tabla())
                for (int i = 0; i < l->Tabla()->FieldCount(); ++i)
                    c.columnas << l->Columna(l->Tabla()->FieldName(i));
        } else if (auto* o = qobject_cast<QRadioButton*>(w)) {
            c.marcado = o->isChecked();
        }
        // Moved into the record to avoid copying the strings and the column list.
        r.campos.push_back(std::move(c));
    }
    return r;
}

void PaginaDatosPersonales::Aplica(const RegistroSolicitud& registro)
{
    // Restores by control name and skips unknown names. A list gets back its text only, not its
    // value or columns. Options go through FijaOpcion, so a saved pair with both off stays off,
    // and each change emits toggled and runs the connected rule.
    for (const CampoSolicitud& c : registro.campos) {
        QWidget* w = findChild<QWidget*>(c.control);
        if (auto* t = qobject_cast<QLineEdit*>(w))
            t->setText(c.texto);
        else if (auto* l = qobject_cast<ListaDatos*>(w))
            l->FijaTexto(c.texto);
        else if (auto* o = qobject_cast<QRadioButton*>(w))
            FijaOpcion(o, c.marcado);
    }
}

} // namespace marbel
