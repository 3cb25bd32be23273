#pragma once
#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

// The document model behind DocumentoWord: what a word-processing document holds, as plain data.
// The OOXML reader and writer (DocumentoOoxml) and the page layout (ImpresionDocumento) work on it;
// everything else goes through DocumentoWord. Lengths are in points (1/72 inch).
namespace marbel::documento {

enum class Alineacion
{
    Izquierda,
    Centro,
    Derecha,
    Justificada
};

// Character format of a run. An empty font or a size of 0 takes the document's default, so that
// text nobody formatted follows it.
struct Formato
{
    bool negrita = false;
    double tamano = 0;
    QString fuente;
    bool operator==(const Formato&) const = default;
};

// A legacy form field: a text field with its result, or a check box with its value.
struct CampoFormulario
{
    enum class Tipo
    {
        Texto,
        Casilla
    };
    Tipo tipo = Tipo::Texto;
    QString nombre;
    QString resultado;    // text fields; "\n" where the result breaks the line
    bool marcada = false; // check boxes
};

// One piece of a paragraph. Text runs hold their characters, with '\t' a tab, '\v' a line break
// and '\f' a page break; a form field and a picture count as one character each; the two ends of
// a bookmark take no room and carry its name.
struct Tramo
{
    enum class Tipo
    {
        Texto,
        Campo,
        Imagen,
        InicioMarcador,
        FinMarcador
    };
    Tipo tipo = Tipo::Texto;
    QString texto; // Texto: the characters; markers: the bookmark's name
    Formato formato;
    CampoFormulario campo;
    int imagen = -1;     // Imagen: index in Documento::imagenes
    QSizeF tamanoImagen; // Imagen: size on the page

    int Longitud() const
    {
        switch (tipo) {
        case Tipo::Texto:
            return int(texto.size());
        case Tipo::Campo:
        case Tipo::Imagen:
            return 1;
        default:
            return 0;
        }
    }
    bool EsMarcador() const { return tipo == Tipo::InicioMarcador || tipo == Tipo::FinMarcador; }
};

struct Parrafo
{
    Alineacion alineacion = Alineacion::Izquierda;
    Formato formatoMarca; // what typing into the empty paragraph takes
    std::vector<Tramo> tramos;

    int Longitud() const
    {
        int n = 0;
        for (const Tramo& t : tramos)
            n += t.Longitud();
        return n;
    }
};

struct Tabla;

// How deep tables may nest in each other's cells (a table in the body is at level 1). Forms use two
// or three levels. Qt lays a nested table's content out again for every table around it, twice as
// long per level, so neither the reader nor the engine makes deeper ones; this also bounds the
// recursion of everything that walks the model (its destruction included).
constexpr int TablasAnidadasMaximas = 8;

// A paragraph, or a table when `tabla` is set.
struct Bloque
{
    Parrafo parrafo;
    std::unique_ptr<Tabla> tabla;

    Bloque() = default;
    explicit Bloque(Parrafo p) : parrafo(std::move(p)) {}
    explicit Bloque(std::unique_ptr<Tabla> t) : tabla(std::move(t)) {}
    // A copy takes a table of its own (a kept template is copied for each document made from it).
    Bloque(const Bloque& otro);
    Bloque& operator=(const Bloque& otro);
    Bloque(Bloque&&) noexcept;
    Bloque& operator=(Bloque&&) noexcept;
    ~Bloque();
    bool EsTabla() const { return tabla != nullptr; }
};

struct Celda
{
    enum class Fusion
    {
        Ninguna,
        Inicio,  // first cell of a vertical merge
        Continua // covered by the cell above
    };
    int columnas = 1; // grid columns it spans
    Fusion fusion = Fusion::Ninguna;
    std::vector<Bloque> bloques; // never empty: at least one paragraph
};

struct Fila
{
    enum class Regla
    {
        Automatica,
        Minima,
        Exacta
    };
    double alto = 0;
    Regla regla = Regla::Automatica;
    std::vector<Celda> celdas;
};

struct Tabla
{
    std::vector<double> anchos; // width of each grid column
    bool bordes = true;
    std::vector<Fila> filas;

    int Columnas() const { return int(anchos.size()); }
};

inline Bloque::Bloque(const Bloque& otro)
    : parrafo(otro.parrafo), tabla(otro.tabla ? std::make_unique<Tabla>(*otro.tabla) : nullptr)
{
}
inline Bloque& Bloque::operator=(const Bloque& otro)
{
    if (this != &otro) *this = Bloque(otro);
    return *this;
}
inline Bloque::Bloque(Bloque&&) noexcept = default;
inline Bloque& Bloque::operator=(Bloque&&) noexcept = default;
// Tables inside tables are taken out and destroyed one after another, so that however a model was
// built its destruction does not recurse. (Short of memory for the list, the tables go as they are.)
inline Bloque::~Bloque()
{
    if (!tabla) return;
    try {
        std::vector<std::unique_ptr<Tabla>> pendientes;
        pendientes.push_back(std::move(tabla));
        while (!pendientes.empty()) {
            std::unique_ptr<Tabla> t = std::move(pendientes.back());
            pendientes.pop_back();
            for (Fila& f : t->filas)
                for (Celda& c : f.celdas)
                    for (Bloque& b : c.bloques)
                        if (b.tabla) pendientes.push_back(std::move(b.tabla));
        }
    } catch (...) {
    }
}

// A picture kept in the document: its file bytes ("png" or "jpeg").
struct Imagen
{
    QByteArray datos;
    QString extension;
};

struct Documento
{
    std::vector<Bloque> cuerpo; // ends with a paragraph
    std::vector<Imagen> imagenes;
    QSizeF pagina{595.3, 841.9};                // A4
    QMarginsF margenes{56.7, 56.7, 56.7, 56.7}; // 2 cm each side
    Formato predeterminado{false, 10, QStringLiteral("Arial")};
    // Custom document properties (name, text), kept in the package's docProps/custom.xml, which
    // word processors keep when they save the document again.
    std::vector<std::pair<QString, QString>> propiedades;

    double AnchoTexto() const { return pagina.width() - margenes.left() - margenes.right(); }
};

} // namespace marbel::documento
