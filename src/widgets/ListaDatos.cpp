#include "ListaDatos.h"

#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <functional>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

namespace marbel {

// ModeloRecordset -------------------------------------------------------------------------------

ModeloRecordset::ModeloRecordset(QObject* parent) : QAbstractTableModel(parent) {}

void ModeloRecordset::FijaTabla(RecordsetPtr tabla)
{
    Fija(std::move(tabla), m_campos, m_titulos);
}

void ModeloRecordset::FijaColumnas(const QStringList& campos, const QStringList& titulos)
{
    Fija(m_tabla, campos, titulos);
}

void ModeloRecordset::Fija(RecordsetPtr tabla, const QStringList& campos, const QStringList& titulos)
{
    beginResetModel();
    m_tabla = std::move(tabla);
    m_campos = campos;
    m_titulos = titulos;
    Resuelve();
    endResetModel();
}

void ModeloRecordset::Refresca()
{
    beginResetModel();
    Resuelve();
    endResetModel();
}

void ModeloRecordset::Resuelve()
{
    m_indices.clear();
    m_cabeceras.clear();
    QStringList campos = m_campos;
    if (campos.isEmpty() && m_tabla)
        for (int i = 0; i < m_tabla->FieldCount(); ++i)
            campos << m_tabla->FieldName(i);
    for (int c = 0; c < campos.size(); ++c) {
        const int campo = m_tabla ? m_tabla->FieldIndex(campos[c]) : -1;
        m_indices.push_back(campo);
        QString titulo = m_titulos.value(c);
        if (titulo.isEmpty()) titulo = campo >= 0 ? m_tabla->FieldName(campo) : campos[c];
        m_cabeceras << titulo;
    }
    m_filas = m_tabla ? m_tabla->RecordCount() : 0; // a closed table counts 0
}

int ModeloRecordset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_filas;
}

int ModeloRecordset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_indices.size());
}

QVariant ModeloRecordset::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_filas ||
        index.column() >= int(m_indices.size()))
        return {};
    const int campo = m_indices[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (campo < 0) return QString();
        // The table may have been refiltered since the last Refresca: read only what it still has.
        if (!m_tabla || index.row() >= m_tabla->RecordCount()) return QString();
        try {
            return m_tabla->TextAt(index.row(), campo);
        } catch (const Fallo&) {
            return QString();
        }
    case Qt::ToolTipRole: {
        // The whole text, for a column too narrow for it.
        if (campo < 0 || !m_tabla || index.row() >= m_tabla->RecordCount()) return {};
        try {
            const QString texto = m_tabla->TextAt(index.row(), campo);
            return texto.isEmpty() ? QVariant() : QVariant(texto);
        } catch (const Fallo&) {
            return {};
        }
    }
    case Qt::TextAlignmentRole:
        if (campo >= 0 && m_tabla->FieldType(campo) == Recordset::adBigInt)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ModeloRecordset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_cabeceras.size())
        return m_cabeceras[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

int ModeloRecordset::CampoDeColumna(int columna) const
{
    return columna >= 0 && columna < int(m_indices.size()) ? m_indices[size_t(columna)] : -1;
}

int ModeloRecordset::ColumnaDeCampo(int campo) const
{
    if (campo < 0) return -1;
    for (size_t c = 0; c < m_indices.size(); ++c)
        if (m_indices[c] == campo) return int(c);
    return -1;
}

// ListaDatos ------------------------------------------------------------------------------------

namespace {

// A text as it is compared when searching: lower case, without accents.
QString Plegado(const QString& texto)
{
    QString t = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(t.size());
    for (QChar c : t)
        if (c.category() != QChar::Mark_NonSpacing) r += c.toCaseFolded();
    return r;
}

// The popup's grid: typing in it finds a row as the closed list does, by the text shown first
// and then by the code, whatever column has the focus.
class VistaLista : public QTableView
{
public:
    VistaLista(ListaDatos* lista) : QTableView(lista), m_lista(lista) {}

    void keyboardSearch(const QString& tecla) override
    {
        const qint64 ahora = m_reloj.isValid() ? m_reloj.elapsed() : 0;
        if (!m_reloj.isValid()) m_reloj.start();
        if (ahora - m_ultima > QApplication::keyboardInputInterval()) m_buscado.clear();
        m_ultima = ahora;
        m_buscado += tecla;
        const int fila = m_lista->BuscaFila(m_buscado);
        if (fila < 0) return;
        const QModelIndex indice = model()->index(fila, qMax(0, currentIndex().column()));
        setCurrentIndex(indice);
        scrollTo(indice);
    }

private:
    ListaDatos* m_lista;
    QString m_buscado;
    QElapsedTimer m_reloj;
    qint64 m_ultima = 0;
};

// Changes made by the list itself: its own slots ignore them and its QComboBox signals stay quiet.
struct Interno
{
    explicit Interno(int& n) : n(n) { ++n; }
    ~Interno() { --n; }
    int& n;
};

} // namespace

// One user action (a key, the wheel, leaving): the notifications it gives are decided when it ends.
struct ListaDatos::EnGesto
{
    EnGesto(ListaDatos* l, Gesto g)
        : lista(l), gesto(l->m_gesto), avisado(l->m_avisado), editado(l->m_editado)
    {
        l->m_gesto = g;
        l->m_avisado = false;
        l->m_editado = false;
    }
    ~EnGesto()
    {
        lista->m_gesto = gesto;
        lista->m_avisado = avisado;
        lista->m_editado = editado;
    }
    ListaDatos* lista;
    Gesto gesto;
    bool avisado;
    bool editado;
};

ListaDatos::ListaDatos(QWidget* parent)
    : QComboBox(parent), m_modelo(new ModeloRecordset(this)), m_vista(new VistaLista(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // what the user types never becomes a row
    // Sizing to the contents would read every row of long lists; the form gives the width.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);

    // The model goes in before the view, or QComboBox gives the table view its own list model.
    setModel(m_modelo);
    m_vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vista->setWordWrap(false);
    m_vista->setShowGrid(false);
    m_vista->setAlternatingRowColors(true);
    m_vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_vista->verticalHeader()->hide();
    m_vista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_vista->verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    m_vista->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_vista->horizontalHeader()->setHighlightSections(false);
    m_vista->horizontalHeader()->setStretchLastSection(true);
    setView(m_vista);

    auto* completador = new QCompleter(m_modelo, this);
    completador->setCaseSensitivity(Qt::CaseInsensitive);
    completador->setCompletionMode(QCompleter::InlineCompletion);
    setCompleter(completador);

    connect(this, &QComboBox::activated, this, &ListaDatos::AlActivar);
    connect(this, &QComboBox::currentIndexChanged, this, &ListaDatos::AlCambiarIndice);
    connect(lineEdit(), &QLineEdit::textChanged, this, &ListaDatos::AlCambiarTexto);
    connect(lineEdit(), &QLineEdit::textEdited, this, &ListaDatos::AlEditar);
    // The whole text, for a box too narrow for it.
    connect(lineEdit(), &QLineEdit::textChanged, lineEdit(), &QLineEdit::setToolTip);

    Recarga(nullptr, false, {}, {});
}

RecordsetPtr ListaDatos::Tabla() const
{
    return m_tabla;
}

void ListaDatos::FijaTabla(RecordsetPtr tabla)
{
    Recarga(std::move(tabla), false, {}, {});
}

void ListaDatos::Enlaza(RecordsetPtr tabla, const QString& campoValor, const QString& campoTexto)
{
    Recarga(std::move(tabla), true, campoValor, campoTexto);
}

void ListaDatos::FijaColumnas(const QStringList& campos, const QStringList& titulos)
{
    m_columnas = campos;
    m_titulos = titulos;
    Recarga(m_tabla, false, {}, {});
}

void ListaDatos::FijaAnchoColumna(int columna, int pixeles)
{
    if (columna < 0) return;
    m_anchos[columna] = pixeles;
    if (m_vista->isVisible()) PreparaVista();
}

void ListaDatos::FijaCampoValor(const QString& campo)
{
    Recarga(m_tabla, true, campo, m_campoTexto);
}

void ListaDatos::FijaCampoTexto(const QString& campo)
{
    Recarga(m_tabla, true, m_campoValor, campo);
}

void ListaDatos::Refresca()
{
    Recarga(m_tabla, false, {}, {});
}

int ListaDatos::CampoValor() const
{
    if (!m_tabla || m_tabla->FieldCount() == 0) return -1;
    return m_campoValor.isEmpty() ? 0 : m_tabla->FieldIndex(m_campoValor);
}

int ListaDatos::CampoTexto() const
{
    if (!m_tabla || m_tabla->FieldCount() == 0) return -1;
    if (m_campoTexto.isEmpty()) return m_tabla->FieldCount() > 1 ? 1 : 0;
    return m_tabla->FieldIndex(m_campoTexto);
}

QString ListaDatos::TextoEn(int posicion, int campo) const
{
    if (!m_tabla || campo < 0 || posicion < 0 || posicion >= m_tabla->RecordCount()) return {};
    return m_tabla->TextAt(posicion, campo);
}

int ListaDatos::PosicionElegida() const
{
    return m_tabla && m_marcador >= 0 ? m_tabla->PositionOf(m_marcador) : -1;
}

int ListaDatos::FilaDeValor(const QString& valor) const
{
    const int campo = CampoValor();
    if (valor.isEmpty() || campo < 0) return -1;
    const int n = m_tabla->RecordCount();
    for (int p = 0; p < n; ++p)
        if (m_tabla->TextAt(p, campo) == valor) return p;
    return -1;
}

int ListaDatos::FilaDeTexto(const QString& texto) const
{
    const int campo = CampoTexto();
    if (texto.isEmpty() || campo < 0) return -1;
    const int n = m_tabla->RecordCount();
    for (int p = 0; p < n; ++p)
        if (m_tabla->TextAt(p, campo) == texto) return p;
    return -1;
}

ListaDatos::Firma ListaDatos::FirmaActual() const
{
    Firma f;
    if (!m_tabla) return f;
    f.tabla = m_tabla.get();
    f.estado = m_tabla->State();
    f.filtro = m_tabla->Filter().toString();
    f.orden = m_tabla->Sort();
    f.filas = m_tabla->RecordCount();
    return f;
}

void ListaDatos::SincronizaVista()
{
    if (FirmaActual() != m_firma) Refresca();
}

void ListaDatos::Recarga(RecordsetPtr tabla, bool cambiaCampos, const QString& campoValor,
                         const QString& campoTexto)
{
    const bool mismaTabla = tabla == m_tabla;
    const int antes = PosicionElegida();
    const bool habiaFila = m_marcador >= 0;
    const QString valor = Valor();
    const QString texto = Texto();
    {
        Interno interno(m_interno);
        const QSignalBlocker bloqueo(this);
        m_tabla = std::move(tabla);
        if (cambiaCampos) {
            m_campoValor = campoValor;
            m_campoTexto = campoTexto;
        }
        AjustaColumnas();
        m_firma = FirmaActual();
    }
    if (habiaFila) {
        // Bookmarks mean nothing in another table: there only the value can be kept.
        int posicion = mismaTabla ? antes : -1;
        if (posicion < 0) posicion = FilaDeValor(valor);
        Restablece(posicion, QString());
    } else {
        Restablece(FilaDeTexto(texto), texto);
    }
}

void ListaDatos::AjustaColumnas()
{
    QStringList campos = m_columnas;
    if (campos.isEmpty() && m_tabla)
        for (int i = 0; i < m_tabla->FieldCount(); ++i)
            campos << m_tabla->FieldName(i);
    const int campoTexto = CampoTexto();
    m_columnaOculta = -1;
    if (campoTexto >= 0) {
        bool esta = false;
        for (const QString& c : campos)
            esta = esta || m_tabla->FieldIndex(c) == campoTexto;
        if (!esta) { // the edit part shows a column of the model, so the display field needs one
            m_columnaOculta = int(campos.size());
            campos << m_tabla->FieldName(campoTexto);
        }
    }
    m_modelo->Fija(m_tabla, campos, m_titulos);
    const int columna = std::max(0, m_modelo->ColumnaDeCampo(campoTexto));
    setModelColumn(columna);
    completer()->setCompletionColumn(columna);
}

int ListaDatos::PreparaVista()
{
    QHeaderView* cabecera = m_vista->horizontalHeader();
    const int columnas = m_modelo->columnCount();
    int ancho = 0;
    for (int c = 0; c < columnas; ++c) {
        const bool oculta = c == m_columnaOculta || m_anchos.value(c, 1) <= 0;
        m_vista->setColumnHidden(c, oculta);
        if (oculta) continue;
        const int w = m_anchos.contains(c)
                          ? m_anchos.value(c)
                          : std::max(static_cast<QAbstractItemView*>(m_vista)->sizeHintForColumn(c),
                                     cabecera->sectionSizeHint(c));
        m_vista->setColumnWidth(c, w);
        ancho += w;
    }
    ancho += 2 * m_vista->frameWidth() + m_vista->verticalScrollBar()->sizeHint().width();
    if (const QScreen* pantalla = screen()) ancho = std::min(ancho, pantalla->availableGeometry().width());
    // Without a minimum the popup is only as wide as the edit part and hides most columns.
    m_vista->setMinimumWidth(ancho);
    return ancho;
}

void ListaDatos::AdoptaFila(int posicion)
{
    m_fila.clear();
    m_marcador = -1;
    if (!m_tabla || posicion < 0 || posicion >= m_tabla->RecordCount()) return;
    m_marcador = m_tabla->BookmarkAt(posicion);
    for (int c = 0; c < m_tabla->FieldCount(); ++c)
        m_fila << m_tabla->TextAt(posicion, c);
}

void ListaDatos::FijaIndiceInterno(int fila)
{
    if (fila >= count()) fila = -1;
    if (currentIndex() == fila) return;
    Interno interno(m_interno);
    const QSignalBlocker bloqueo(this);
    setCurrentIndex(fila);
}

void ListaDatos::FijaTextoInterno(const QString& texto)
{
    if (lineEdit()->text() == texto) return;
    Interno interno(m_interno);
    lineEdit()->setText(texto);
}

void ListaDatos::Restablece(int posicion, const QString& textoSinFila)
{
    AdoptaFila(posicion);
    if (m_marcador >= 0) {
        FijaIndiceInterno(posicion);
        FijaTextoInterno(m_fila.value(CampoTexto()));
    } else {
        FijaIndiceInterno(-1); // this empties the edit part, so the text goes back after it
        FijaTextoInterno(textoSinFila);
    }
}

void ListaDatos::SigueAlTexto()
{
    const QString texto = lineEdit()->text();
    int posicion = PosicionElegida();
    if (texto.isEmpty() || posicion < 0 || TextoEn(posicion, CampoTexto()) != texto) {
        // QComboBox puts the text of the row it is choosing before it tells the row; among rows
        // with the same text that row is the one meant.
        const int actual = currentIndex();
        posicion = !texto.isEmpty() && actual >= 0 && itemText(actual) == texto ? actual : FilaDeTexto(texto);
    }
    AdoptaFila(posicion);
    // Only a row whose text is the one shown: moving QComboBox elsewhere would overwrite the text
    // while the user types.
    if (posicion >= 0 && posicion < count() && itemText(posicion) == texto) FijaIndiceInterno(posicion);
}

void ListaDatos::AlActivar(int fila)
{
    if (m_interno) return;
    AdoptaFila(fila);
    m_avisado = true;
    if (m_gesto == Gesto::Tecla || m_gesto == Gesto::Rueda || m_gesto == Gesto::Salida) {
        Q_EMIT Cambiado();
        return;
    }
    Q_EMIT Elegido();
    // The popup hides before QComboBox reports the pick; the close is told after it.
    if (m_cierrePendiente) EmiteCerrado();
}

void ListaDatos::AlCambiarIndice(int fila)
{
    if (m_interno) return;
    AdoptaFila(fila);
}

void ListaDatos::AlCambiarTexto()
{
    if (m_interno) return;
    SigueAlTexto();
}

void ListaDatos::AlEditar()
{
    if (m_interno) return;
    SigueAlTexto();
    if (m_gesto != Gesto::Ninguno) {
        m_editado = true; // told once the key has been handled, completion included
        return;
    }
    Q_EMIT Cambiado();
}

void ListaDatos::EmiteCerrado()
{
    if (!m_cierrePendiente) return;
    m_cierrePendiente = false;
    Q_EMIT Cerrado();
}

QString ListaDatos::Valor() const
{
    return m_fila.value(CampoValor());
}

void ListaDatos::FijaValor(const QString& valor)
{
    m_busqueda.clear(); // typing after a change from code starts a new search
    SincronizaVista();
    Restablece(FilaDeValor(valor), QString());
}

QString ListaDatos::Texto() const
{
    return lineEdit()->text();
}

void ListaDatos::FijaTexto(const QString& texto)
{
    m_busqueda.clear();
    SincronizaVista();
    int posicion = PosicionElegida();
    if (texto.isEmpty() || posicion < 0 || TextoEn(posicion, CampoTexto()) != texto)
        posicion = FilaDeTexto(texto);
    Restablece(posicion, texto);
}

int ListaDatos::BuscaFila(const QString& buscado, int despuesDe) const
{
    const QString b = Plegado(buscado);
    const int texto = CampoTexto();
    const int valor = CampoValor();
    if (b.isEmpty() || texto < 0 || valor < 0) return -1;
    const int n = m_tabla->RecordCount();
    QStringList textos;
    textos.reserve(n);
    for (int p = 0; p < n; ++p)
        textos << Plegado(m_tabla->TextAt(p, texto));
    // From the row after `despuesDe`, going round to the first.
    const int desde = despuesDe >= 0 && despuesDe < n ? despuesDe + 1 : 0;
    const auto busca = [&](const std::function<bool(int)>& vale) {
        for (int i = 0; i < n; ++i)
            if (const int p = (desde + i) % n; vale(p)) return p;
        return -1;
    };
    int fila = busca([&](int p) { return textos[p].startsWith(b); });
    if (fila < 0) fila = busca([&](int p) { return Plegado(m_tabla->TextAt(p, valor)).startsWith(b); });
    if (fila < 0) fila = busca([&](int p) { return textos[p].contains(b); });
    return fila;
}

void ListaDatos::FijaSoloElementos(bool soloElementos)
{
    m_soloElementos = soloElementos;
    // Nothing is typed or pasted into the text: it is always an item's.
    lineEdit()->setReadOnly(soloElementos);
}

bool ListaDatos::AdoptaCodigoTecleado()
{
    const QString texto = Texto();
    if (texto.isEmpty() || m_marcador >= 0 || FilaDeTexto(texto) >= 0) return false;
    SincronizaVista();
    const int fila = FilaDeValor(texto.trimmed());
    if (fila < 0) return false;
    Restablece(fila, QString());
    return true;
}

void ListaDatos::BuscaTecleando(const QString& tecla)
{
    static QElapsedTimer reloj;
    if (!reloj.isValid()) reloj.start();
    const qint64 ahora = reloj.elapsed();
    if (ahora - m_ultimaTecla > QApplication::keyboardInputInterval()) m_busqueda.clear();
    m_ultimaTecla = ahora;
    m_busqueda += tecla;
    SincronizaVista();
    int fila = BuscaFila(m_busqueda);
    // A key pressed again and again goes through the items that begin with it.
    if (m_busqueda.size() > 1 && m_busqueda.count(m_busqueda[0]) == m_busqueda.size()) {
        m_busqueda = tecla;
        fila = BuscaFila(tecla, PosicionElegida());
    }
    if (fila < 0 || fila == PosicionElegida()) return;
    Restablece(fila, QString());
    lineEdit()->selectAll();
    Q_EMIT Cambiado();
}

bool ListaDatos::EsElemento() const
{
    const QString texto = Texto();
    if (texto.isEmpty()) return false;
    const int posicion = PosicionElegida();
    if (posicion >= 0 && TextoEn(posicion, CampoTexto()) == texto) return true;
    return FilaDeTexto(texto) >= 0;
}

QString ListaDatos::Columna(int i) const
{
    return m_fila.value(m_modelo->CampoDeColumna(i));
}

QString ListaDatos::Columna(const QString& campo) const
{
    return m_tabla ? m_fila.value(m_tabla->FieldIndex(campo)) : QString();
}

int ListaDatos::FilaElegida() const
{
    return PosicionElegida();
}

void ListaDatos::showPopup()
{
    SincronizaVista();
    const int posicion = PosicionElegida();
    if (posicion >= 0) FijaIndiceInterno(posicion);
    PreparaVista();
    QComboBox::showPopup();
    QWidget* contenedor = m_vista->parentWidget();
    if (!contenedor || !contenedor->isVisible()) return;
    m_popupAbierto = true;
    // Measured again now that the view is polished, and QComboBox sizes the popup for its rows
    // only: make room for the widest columns and for the headings.
    const int ancho = PreparaVista() + (contenedor->width() - m_vista->width());
    const int cabecera = m_vista->horizontalHeader()->sizeHint().height();
    QRect r = contenedor->geometry();
    const QRect pantalla = screen() ? screen()->availableGeometry() : QRect();
    if (r.width() < ancho) r.setWidth(ancho);
    const bool debajo = r.top() >= mapToGlobal(QPoint(0, height())).y() - 1;
    if (debajo)
        r.setBottom(r.bottom() + cabecera);
    else
        r.setTop(r.top() - cabecera);
    if (pantalla.isValid()) {
        if (r.right() > pantalla.right()) r.moveRight(pantalla.right());
        if (r.left() < pantalla.left()) r.moveLeft(pantalla.left());
        r = r.intersected(pantalla);
    }
    contenedor->setGeometry(r);
}

void ListaDatos::hidePopup()
{
    const bool abierto = m_popupAbierto;
    m_popupAbierto = false;
    QComboBox::hidePopup();
    if (!abierto) return;
    m_cierrePendiente = true;
    // Sent from the event loop unless the pick that closed the popup sends it first.
    QMetaObject::invokeMethod(this, &ListaDatos::EmiteCerrado, Qt::QueuedConnection);
}

void ListaDatos::focusOutEvent(QFocusEvent* e)
{
    {
        const EnGesto gesto(this, Gesto::Salida);
        m_busqueda.clear(); // coming back starts a new search
        QComboBox::focusOutEvent(e);
        // A code typed in place of the text chooses its row when the list is left.
        if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason && !m_interno &&
            AdoptaCodigoTecleado() && !m_avisado)
            Q_EMIT Cambiado();
    }
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        Q_EMIT Abandonado();
}

void ListaDatos::keyPressEvent(QKeyEvent* e)
{
    if (m_soloElementos && !m_popupAbierto) {
        const bool conAtajo = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool borra = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
        const QString t = e->text();
        if (!conAtajo && !t.isEmpty() && t.at(0).isPrint()) {
            const EnGesto gesto(this, Gesto::Tecla);
            BuscaTecleando(t);
            e->accept();
            return;
        }
        if (borra && !conAtajo) {
            e->accept();
            return;
        }
    }
    const bool intro = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // A code typed in place of the text chooses its row, as its text would.
    if (intro && !m_popupAbierto) AdoptaCodigoTecleado();
    const bool conPopup = m_popupAbierto;
    const EnGesto gesto(this, intro ? Gesto::Intro : Gesto::Tecla);
    QComboBox::keyPressEvent(e);
    // Enter on the closed list also reaches the window (a dialog's default button), as on any
    // field; the inline completion, all of the text selected, would otherwise keep it.
    if (intro && !conPopup) e->ignore();
    if (m_avisado) return;
    if (intro) {
        // QComboBox reports nothing when the text already is the current item's.
        SigueAlTexto();
        if (m_marcador >= 0) Q_EMIT Elegido();
    } else if (m_editado) {
        Q_EMIT Cambiado();
    }
}

void ListaDatos::wheelEvent(QWheelEvent* e)
{
    const EnGesto gesto(this, Gesto::Rueda);
    QComboBox::wheelEvent(e);
}

// EnlazaCombo -----------------------------------------------------------------------------------

void EnlazaCombo(ListaDatos* control, RecordsetPtr tabla)
{
    if (!control) return;
    QString valor;
    QString texto;
    if (tabla && tabla->FieldCount() > 0) {
        valor = tabla->FieldName(0);
        texto = tabla->FieldCount() > 1 ? tabla->FieldName(1) : valor;
    }
    control->Enlaza(std::move(tabla), valor, texto);
}

} // namespace marbel
