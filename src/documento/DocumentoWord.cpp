/*
 * Gives the rest of the program a word-processor document: Impl holds the model (Documento), its
 * file path and a SeleccionWord bound to that model. Opening reads a package through
 * DocumentoOoxml into the model and moves the selection to the start; saving writes the model
 * back. Field, bookmark and picture lookups walk the model with RecorreParrafos. Editing and
 * moving go to the selection, and numbered-table calls go through a TablaWord made for each call.
 * Any failed open leaves a fresh empty document with no path.
 */
#include "DocumentoWord.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "CaminoDocumento.h"
#include "DocumentoOoxml.h"
#include "FicheroSeguro.h"
#include "ParrafoWord.h"
#include "SeleccionWord.h"
#include "TablaWord.h"

namespace marbel {

using namespace documento;

namespace {

// Names of fields and bookmarks match regardless of case, so "Nombre" and "NOMBRE" are the same
// field; lookups take the first in document order.
bool MismoNombre(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The size on the page of a picture given none: its pixels at 96 dpi.
QSizeF TamanoPorDefecto(const QImage& imagen, QSizeF tamano)
{
    // 0.75 is 72/96 points per pixel: a 200 × 100 picture becomes 150 × 75 points. A size with no
    // width or no height counts as none.
    if (!tamano.isValid() || tamano.isEmpty()) tamano = QSizeF(imagen.width() * 0.75, imagen.height() * 0.75);
    return tamano;
}

} // namespace

// --- The document and its selection -------------------------------------------------------------

struct DocumentoWord::Impl
{
    Documento doc;
    QString ruta;
    // Holds a reference to `doc`, so `doc` must be declared first to be built before it.
    SeleccionWord sel{doc};

    Impl() { Reinicia(); }

    void Reinicia()
    {
        // Assigns into the same `doc` object, so the reference `sel` holds stays good;
        // sel.Reinicia then resets its place.
        doc = Documento{};
        // The body must end with a paragraph, so even an empty document has one.
        doc.cuerpo.emplace_back(Parrafo{});
        ruta.clear();
        sel.Reinicia();
    }

    // Gives a pointer into a paragraph's runs; it is used at once, before any edit could move
    // those runs.
    Tramo* Campo(const QString& nombre)
    {
        Tramo* hallado = nullptr;
        Camino r;
        RecorreParrafos(doc.cuerpo, r, [&](const Camino&, Parrafo& p) {
            for (Tramo& t : p.tramos)
                if (t.tipo == Tramo::Tipo::Campo && MismoNombre(t.campo.nombre, nombre)) {
                    hallado = &t;
                    // Stops the walk at the first field with that name.
                    return true;
                }
            return false;
        });
        return hallado;
    }

    // Where a bookmark starts: its paragraph and the index of its start among the runs.
    bool Marcador(const QString& nombre, Camino& ruta, size_t& indice)
    {
        Camino r;
        return RecorreParrafos(doc.cuerpo, r, [&](const Camino& en, Parrafo& p) {
            for (size_t i = 0; i < p.tramos.size(); ++i)
                if (p.tramos[i].tipo == Tramo::Tipo::InicioMarcador &&
                    MismoNombre(p.tramos[i].texto, nombre)) {
                    ruta = en;
                    indice = i;
                    return true;
                }
            return false;
        });
    }
    // The stretch a bookmark encloses within its first paragraph.
    bool ExtensionMarcador(const QString& nombre, Camino& ruta, int& inicio, int& fin)
    {
        size_t i = 0;
        if (!Marcador(nombre, ruta, i)) return false;
        const Parrafo& p = ParrafoEn(doc, ruta);
        inicio = PosicionDe(p, i);
        // When no end mark of the same name follows in the same paragraph, the stretch runs to the
        // end of that paragraph.
        fin = p.Longitud();
        for (size_t k = i + 1; k < p.tramos.size(); ++k)
            if (p.tramos[k].tipo == Tramo::Tipo::FinMarcador && MismoNombre(p.tramos[k].texto, nombre)) {
                fin = PosicionDe(p, k);
                break;
            }
        return true;
    }

    void QuitaMarcador(const QString& nombre)
    {
        Camino r;
        RecorreParrafos(doc.cuerpo, r, [&](const Camino&, Parrafo& p) {
            // Takes out both ends of every bookmark of that name, in every paragraph, since the
            // callback never stops the walk.
            std::erase_if(p.tramos,
                          [&](const Tramo& t) { return t.EsMarcador() && MismoNombre(t.texto, nombre); });
            Normaliza(p);
            return false;
        });
    }

    // Pictures in document order: the 1-based numbers of Imagen and TamanoImagen count in this
    // order, not in the order of doc.imagenes.
    std::vector<const Tramo*> Imagenes()
    {
        std::vector<const Tramo*> v;
        Camino r;
        RecorreParrafos(doc.cuerpo, r, [&](const Camino&, Parrafo& p) {
            for (const Tramo& t : p.tramos)
                if (t.tipo == Tramo::Tipo::Imagen) v.push_back(&t);
            return false;
        });
        return v;
    }

    // Keeps the picture in the document and gives the run that shows it at `tamano`.
    Tramo GuardaImagen(documento::Imagen guardada, QSizeF tamano)
    {
        Tramo t;
        t.tipo = Tramo::Tipo::Imagen;
        // Taken before the push_back, so it is the index the new picture gets.
        t.imagen = int(doc.imagenes.size());
        t.tamanoImagen = tamano;
        doc.imagenes.push_back(std::move(guardada));
        return t;
    }
    // The same for a picture in memory, kept as PNG; false when it cannot be encoded.
    bool GuardaImagen(const QImage& imagen, QSizeF tamano, Tramo& t)
    {
        if (imagen.isNull()) return false;
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        if (!imagen.save(&b, "PNG")) return false;
        b.close();
        // Always stored as PNG, whatever the picture first came from.
        t = GuardaImagen(documento::Imagen{png, QStringLiteral("png")}, TamanoPorDefecto(imagen, tamano));
        return true;
    }
};

QString DocumentoWord::Version()
{
    // Reads the environment variable named by VariableVersion, with surrounding blanks removed.
    const QString v = qEnvironmentVariable(VariableVersion).trimmed();
    bool ok = false;
    v.section('.', 0, 0).toInt(&ok);
    // Kept only when its first dot-separated part is an integer: "15.0" is kept, while "" or "abc"
    // give "16.0".
    return ok ? v : QStringLiteral("16.0");
}

int ObtenVersionWord()
{
    // The major number of the version, e.g. 16 for "16.0".
    return DocumentoWord::Version().section('.', 0, 0).toInt();
}

DocumentoWord::DocumentoWord() : p(std::make_unique<Impl>()) {}
DocumentoWord::~DocumentoWord() = default;

// --- Files ----------------------------------------------------------------------------------------

bool DocumentoWord::AbreBytes(const QByteArray& paquete, QString* error)
{
    // Lee leaves the model untouched on failure; the second Reinicia also puts the selection back,
    // so a failed open ends as an empty document with no path.
    p->Reinicia();
    if (!DocumentoOoxml::Lee(paquete, p->doc, error)) {
        p->Reinicia();
        return false;
    }
    p->sel.IrAlInicio();
    return true;
}

namespace {

// The bytes of a document's file, with what opening it says when they cannot be read.
bool LeePaquete(const QString& ruta, QByteArray& bytes, QString* error)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, f.errorString());
        return false;
    }
    // A file larger than any document is not read into memory at all.
    QString motivo;
    // A file whose size is known is refused without reading; a sequential one has no size, so one
    // byte past the limit is read and DocumentoOoxml::Lee then refuses it as too large.
    if (!f.isSequential() && f.size() > DocumentoOoxml::TamanoMaximoPaquete) {
        motivo = QStringLiteral("Ocupa más de los %1 MB que se admiten en un documento")
                     .arg(DocumentoOoxml::TamanoMaximoPaquete >> 20);
    } else {
        try {
            // Reading may still run out of memory below the limit; that becomes the reason instead
            // of ending the program.
            bytes = f.isSequential() ? f.read(DocumentoOoxml::TamanoMaximoPaquete + 1) : f.readAll();
        } catch (const std::bad_alloc&) {
            motivo = QStringLiteral("No hay memoria bastante para leerlo");
        }
    }
    if (!motivo.isEmpty()) {
        if (error) *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, motivo);
        return false;
    }
    return true;
}

} // namespace

bool DocumentoWord::AbrePlantilla(const QString& ruta, QString* error)
{
    QByteArray bytes;
    // On failure AbreBytes already resets the document; only the reason is wrapped with the path.
    if (!LeePaquete(ruta, bytes, error)) {
        p->Reinicia();
        return false;
    }
    QString motivo;
    if (!AbreBytes(bytes, &motivo)) {
        if (error) *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, motivo);
        return false;
    }
    return true;
}

bool DocumentoWord::AbrePlantilla(const QString& ruta, PlantillaGuardada& guardada, QString* error)
{
    QByteArray bytes;
    if (!LeePaquete(ruta, bytes, error)) {
        p->Reinicia();
        return false;
    }
    p->Reinicia();
    // Reuses the model read before only for the same path and exactly the same bytes, so a file
    // changed on disk is read again.
    if (guardada.leida && guardada.ruta == ruta && guardada.bytes == bytes) {
        try {
            // A full copy (each Bloque copies its table), so edits never reach the kept model; the
            // copy can run out of memory.
            p->doc = guardada.modelo;
        } catch (const std::bad_alloc&) {
            p->Reinicia();
            if (error)
                *error = QStringLiteral("No se puede abrir el documento\n%1\nNo hay memoria bastante para leerlo").arg(ruta);
            return false;
        }
    } else {
        // Cleared before reading, so after a failed read the old model is never reused for these
        // bytes.
        guardada.leida = false;
        QString motivo;
        if (!DocumentoOoxml::Lee(bytes, p->doc, &motivo)) {
            p->Reinicia();
            if (error) *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, motivo);
            return false;
        }
        // Kept only after a good read, and before any edit to the document.
        guardada.modelo = p->doc;
        guardada.ruta = ruta;
        guardada.bytes = std::move(bytes);
        guardada.leida = true;
    }
    p->sel.IrAlInicio();
    return true;
}

bool DocumentoWord::Abre(const QString& ruta, QString* error)
{
    if (!AbrePlantilla(ruta, error)) return false;
    // Only here does the document get a path; one opened as a template has none, and Guarda
    // refuses it until GuardaComo.
    p->ruta = ruta;
    return true;
}

bool DocumentoWord::Bytes(QByteArray& paquete, QString* error) const
{
    return DocumentoOoxml::Escribe(p->doc, paquete, error);
}

bool DocumentoWord::GuardaComo(const QString& ruta, QString* error)
{
    QByteArray bytes;
    // The path changes only when both composing the package and writing the file succeed.
    if (!Bytes(bytes, error) || !GuardaFicheroSeguro(ruta, bytes, error)) return false;
    p->ruta = ruta;
    return true;
}

bool DocumentoWord::Guarda(QString* error)
{
    if (p->ruta.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("El documento no tiene nombre todavía: hay que guardarlo como un fichero");
        return false;
    }
    return GuardaComo(p->ruta, error);
}

QString DocumentoWord::Ruta() const
{
    return p->ruta;
}

void DocumentoWord::Cierra()
{
    p->Reinicia();
}

// --- Form fields ----------------------------------------------------------------------------------

QStringList DocumentoWord::NombresCampos() const
{
    QStringList nombres;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        for (const Tramo& t : par.tramos)
            if (t.tipo == Tramo::Tipo::Campo) nombres << t.campo.nombre;
        return false;
    });
    return nombres;
}

bool DocumentoWord::ExisteCampo(const QString& nombre) const
{
    return p->Campo(nombre) != nullptr;
}

void DocumentoWord::FijaPropiedad(const QString& nombre, const QString& valor)
{
    // Names match by exact case, unlike fields; the first property of the name is changed and a
    // new one goes at the end.
    for (auto& [n, v] : p->doc.propiedades)
        if (n == nombre) {
            v = valor;
            return;
        }
    p->doc.propiedades.emplace_back(nombre, valor);
}

std::optional<QString> DocumentoWord::Propiedad(const QString& nombre) const
{
    for (const auto& [n, v] : p->doc.propiedades)
        if (n == nombre) return v;
    return std::nullopt;
}

std::optional<QString> DocumentoWord::ResultadoCampo(const QString& nombre) const
{
    const Tramo* t = p->Campo(nombre);
    if (!t) return std::nullopt;
    if (t->campo.tipo == CampoFormulario::Tipo::Casilla)
        return t->campo.marcada ? QStringLiteral("1") : QStringLiteral("0");
    return t->campo.resultado;
}

bool DocumentoWord::FijaResultadoCampo(const QString& nombre, const QString& texto)
{
    Tramo* t = p->Campo(nombre);
    // Only text fields take a result; false for a check box or an unknown name.
    if (!t || t->campo.tipo != CampoFormulario::Tipo::Texto) return false;
    t->campo.resultado = texto;
    return true;
}

std::optional<bool> DocumentoWord::ValorCasilla(const QString& nombre) const
{
    const Tramo* t = p->Campo(nombre);
    if (!t || t->campo.tipo != CampoFormulario::Tipo::Casilla) return std::nullopt;
    return t->campo.marcada;
}

bool DocumentoWord::FijaValorCasilla(const QString& nombre, bool marcada)
{
    Tramo* t = p->Campo(nombre);
    if (!t || t->campo.tipo != CampoFormulario::Tipo::Casilla) return false;
    t->campo.marcada = marcada;
    return true;
}

void DocumentoWord::InsertaCampoTexto(const QString& nombre, const QString& resultado)
{
    Tramo t;
    t.tipo = Tramo::Tipo::Campo;
    t.campo.tipo = CampoFormulario::Tipo::Texto;
    t.campo.nombre = nombre;
    t.campo.resultado = resultado;
    // Goes in at the selection, like typing.
    p->sel.InsertaObjeto(std::move(t));
}

void DocumentoWord::InsertaCasilla(const QString& nombre, bool marcada)
{
    Tramo t;
    t.tipo = Tramo::Tipo::Campo;
    t.campo.tipo = CampoFormulario::Tipo::Casilla;
    t.campo.nombre = nombre;
    t.campo.marcada = marcada;
    p->sel.InsertaObjeto(std::move(t));
}

// --- Bookmarks ------------------------------------------------------------------------------------

QStringList DocumentoWord::NombresMarcadores() const
{
    QStringList nombres;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        for (const Tramo& t : par.tramos)
            if (t.tipo == Tramo::Tipo::InicioMarcador) nombres << t.texto;
        return false;
    });
    return nombres;
}

bool DocumentoWord::ExisteMarcador(const QString& nombre) const
{
    Camino r;
    size_t i = 0;
    return p->Marcador(nombre, r, i);
}

bool DocumentoWord::SeleccionaMarcador(const QString& nombre)
{
    Camino r;
    int inicio = 0, fin = 0;
    if (!p->ExtensionMarcador(nombre, r, inicio, fin)) return false;
    p->sel.TramoEn(r, inicio, fin);
    return true;
}

std::optional<QString> DocumentoWord::TextoMarcador(const QString& nombre) const
{
    Camino r;
    int inicio = 0, fin = 0;
    if (!p->ExtensionMarcador(nombre, r, inicio, fin)) return std::nullopt;
    return TextoEntre(ParrafoEn(p->doc, r), inicio, fin);
}

void DocumentoWord::InsertaMarcador(const QString& nombre)
{
    // A cell selection is first collapsed, the old bookmark of the same name is taken out, and the
    // new one goes in at the selection.
    if (p->sel.EsCeldas()) p->sel.Contrae(false);
    p->QuitaMarcador(nombre);
    p->sel.InsertaMarcador(nombre);
}

// --- Selection ------------------------------------------------------------------------------------

void DocumentoWord::EscribeTexto(const QString& texto)
{
    p->sel.EscribeTexto(texto);
}

void DocumentoWord::InsertaSaltoPagina()
{
    EscribeTexto(QStringLiteral("\f"));
}

void DocumentoWord::Contrae(bool alFinal)
{
    p->sel.Contrae(alFinal);
}

int DocumentoWord::MueveAbajo(int veces, bool extiende)
{
    return p->sel.MueveAbajo(veces, extiende);
}

int DocumentoWord::MueveArriba(int veces, bool extiende)
{
    return p->sel.MueveArriba(veces, extiende);
}

int DocumentoWord::MueveDerecha(Unidad unidad, int veces, bool extiende)
{
    // Any unit but Celda moves by characters.
    return unidad == Unidad::Celda ? p->sel.MueveCeldas(veces, extiende)
                                   : p->sel.MueveCaracteres(veces, extiende);
}

void DocumentoWord::IrAlInicio()
{
    p->sel.IrAlInicio();
}

void DocumentoWord::IrAlFinal()
{
    p->sel.IrAlFinal();
}

QString DocumentoWord::TextoSeleccion() const
{
    return p->sel.Texto();
}

void DocumentoWord::FijaNegrita(bool negrita)
{
    p->sel.AplicaFormato([&](Formato& f) { f.negrita = negrita; });
}

void DocumentoWord::FijaTamano(double puntos)
{
    p->sel.AplicaFormato([&](Formato& f) { f.tamano = puntos; });
}

void DocumentoWord::FijaFuente(const QString& fuente)
{
    p->sel.AplicaFormato([&](Formato& f) { f.fuente = fuente; });
}

void DocumentoWord::FijaAlineacion(Alineacion alineacion)
{
    p->sel.FijaAlineacion(alineacion);
}

bool DocumentoWord::Busca(const QString& texto)
{
    return p->sel.Busca(texto);
}

int DocumentoWord::ReemplazaTodo(const QString& texto, const QString& reemplazo)
{
    // An empty text would match at every position, so nothing is replaced.
    if (texto.isEmpty()) return 0;
    int total = 0;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        const QString s = TextoBuscable(par);
        std::vector<int> posiciones;
        // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2.
        for (qsizetype i = s.indexOf(texto); i >= 0; i = s.indexOf(texto, i + texto.size()))
            posiciones.push_back(int(i));
        // Replaced from the last match back, so a replacement of another length does not shift the
        // positions still to do.
        for (auto i = posiciones.rbegin(); i != posiciones.rend(); ++i) {
            // The replacement takes the format FormatoEn gives for the matched stretch.
            const Formato f = FormatoEn(par, *i, *i + int(texto.size()));
            Borra(par, *i, *i + int(texto.size()));
            InsertaTextoEn(par, *i, reemplazo, f);
        }
        total += int(posiciones.size());
        return false;
    });
    p->sel.AjustaSeleccion();
    return total;
}

// --- Tables ---------------------------------------------------------------------------------------

int DocumentoWord::NumeroTablas() const
{
    return TablaWord::Cuenta(p->doc);
}

int DocumentoWord::AnadeTabla(int filas, int columnas)
{
    const std::optional<Camino> tabla = p->sel.AnadeTabla(filas, columnas);
    // -1 when no table was added, while TablaSeleccion gives 0 when the selection is in none.
    return tabla ? TablaWord::NumeroDe(p->doc, *tabla) : -1;
}

int DocumentoWord::TablaSeleccion() const
{
    const std::optional<Camino> tabla = p->sel.TablaExterior();
    return tabla ? TablaWord::NumeroDe(p->doc, *tabla) : 0;
}

int DocumentoWord::NumeroFilas(int tabla) const
{
    return TablaWord(p->doc, tabla).Filas();
}

int DocumentoWord::NumeroColumnas(int tabla) const
{
    return TablaWord(p->doc, tabla).Columnas();
}

int DocumentoWord::NumeroCeldas(int tabla, int fila) const
{
    return TablaWord(p->doc, tabla).Celdas(fila);
}

bool DocumentoWord::AnadeFila(int tabla)
{
    return TablaWord(p->doc, tabla).AnadeFila();
}

bool DocumentoWord::SeleccionaCelda(int tabla, int fila, int columna)
{
    const TablaWord t(p->doc, tabla);
    // Rows and columns come 1-based and go to the selection 0-based.
    return t.Existe() && p->sel.SeleccionaCelda(t.Ruta(), fila - 1, columna - 1);
}

bool DocumentoWord::SeleccionaTabla(int tabla)
{
    const TablaWord t(p->doc, tabla);
    return t.Existe() && p->sel.SeleccionaTabla(t.Ruta());
}

std::optional<QString> DocumentoWord::TextoCelda(int tabla, int fila, int columna) const
{
    return TablaWord(p->doc, tabla).TextoCelda(fila, columna);
}

bool DocumentoWord::FijaTextoCelda(int tabla, int fila, int columna, const QString& texto)
{
    const TablaWord t(p->doc, tabla);
    if (!t.Existe()) return false;
    // Typed through a selection of its own: the document's stays where it was.
    SeleccionWord rango(p->doc);
    if (!rango.SeleccionaCelda(t.Ruta(), fila - 1, columna - 1)) return false;
    rango.EscribeTexto(texto);
    p->sel.PonDondeSi(Con(t.Ruta(), {fila - 1, columna - 1}), rango);
    return true;
}

bool DocumentoWord::FijaAlineacionCelda(int tabla, int fila, int columna, Alineacion alineacion)
{
    Celda* c = TablaWord(p->doc, tabla).CeldaEn(fila, columna);
    if (!c) return false;
    // Every paragraph of the cell, those of tables nested in it included.
    RecorreParrafosCelda(*c, [&](Parrafo& par) { par.alineacion = alineacion; });
    return true;
}

double DocumentoWord::AnchoColumna(int tabla, int columna) const
{
    return TablaWord(p->doc, tabla).AnchoColumna(columna);
}

bool DocumentoWord::FijaAnchoColumna(int tabla, int columna, double puntos)
{
    return TablaWord(p->doc, tabla).FijaAnchoColumna(columna, puntos);
}

double DocumentoWord::AltoFila(int tabla, int fila) const
{
    return TablaWord(p->doc, tabla).AltoFila(fila);
}

bool DocumentoWord::FijaAltoFila(int tabla, int fila, double puntos, bool exacto)
{
    return TablaWord(p->doc, tabla).FijaAltoFila(fila, puntos, exacto);
}

bool DocumentoWord::Bordes(int tabla) const
{
    return TablaWord(p->doc, tabla).Bordes();
}

bool DocumentoWord::FijaBordes(int tabla, bool bordes)
{
    return TablaWord(p->doc, tabla).FijaBordes(bordes);
}

bool DocumentoWord::CombinaCeldas()
{
    return p->sel.CombinaCeldas();
}

// --- Pictures -------------------------------------------------------------------------------------

bool DocumentoWord::AnadeImagen(const QString& ruta, QSizeF tamano, QString* error)
{
    QFile f(ruta);
    QByteArray datos;
    // A file that cannot be opened leaves `datos` empty; the reader then gives a null image and
    // the error below.
    if (f.open(QIODevice::ReadOnly)) datos = f.readAll();
    QBuffer b(&datos);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b);
    // Asked before reading, from the bytes themselves, not from the file's name.
    const QByteArray formato = lector.format().toLower();
    QImage imagen = lector.read();
    if (imagen.isNull()) {
        if (error) *error = QStringLiteral("No se puede leer la imagen\n%1").arg(ruta);
        return false;
    }
    documento::Imagen guardada;
    // PNG and JPEG files are kept byte for byte; any other format is encoded again as PNG, the
    // model holding only those two.
    if (formato == "jpeg" || formato == "jpg" || formato == "png") {
        guardada.datos = datos;
        guardada.extension = formato == "png" ? QStringLiteral("png") : QStringLiteral("jpeg");
    } else {
        QBuffer salida(&guardada.datos);
        salida.open(QIODevice::WriteOnly);
        imagen.save(&salida, "PNG");
        guardada.extension = QStringLiteral("png");
    }
    if (!tamano.isValid() || tamano.isEmpty()) {
        // Dots per metre times 0.0254 give dots per inch: 3780 gives about 96, so 300 pixels
        // become about 225 points. Without a recorded density, 96 is taken.
        const double ppp = imagen.dotsPerMeterX() > 0 ? imagen.dotsPerMeterX() * 0.0254 : 96.0;
        const double pppY = imagen.dotsPerMeterY() > 0 ? imagen.dotsPerMeterY() * 0.0254 : 96.0;
        tamano = QSizeF(imagen.width() * 72.0 / ppp, imagen.height() * 72.0 / pppY);
    }
    p->sel.InsertaObjeto(p->GuardaImagen(std::move(guardada), tamano));
    return true;
}

bool DocumentoWord::AnadeImagen(const QImage& imagen, QSizeF tamano)
{
    Tramo t;
    if (!p->GuardaImagen(imagen, tamano, t)) return false;
    p->sel.InsertaObjeto(std::move(t));
    return true;
}

bool DocumentoWord::InsertaImagenTrasTabla(int tabla, const QImage& imagen, QSizeF tamano,
                                           Alineacion alineacion)
{
    TablaWord t(p->doc, tabla);
    Tramo tramo;
    if (!t.Existe() || !p->GuardaImagen(imagen, tamano, tramo)) return false;
    const std::optional<Camino> parrafo = t.AnadeParrafoDetras(std::move(tramo));
    ParrafoEn(p->doc, *parrafo).alineacion = alineacion;
    p->sel.TrasInsertarBloque(*parrafo);
    return true;
}

bool DocumentoWord::InsertaImagenEnCelda(int tabla, int fila, int columna, const QImage& imagen,
                                         QSizeF tamano)
{
    TablaWord t(p->doc, tabla);
    Tramo tramo;
    if (!t.CeldaEn(fila, columna) || !p->GuardaImagen(imagen, tamano, tramo)) return false;
    return t.AnadeAlFinalDeCelda(fila, columna, std::move(tramo));
}

int DocumentoWord::NumeroImagenes() const
{
    return int(p->Imagenes().size());
}

QImage DocumentoWord::Imagen(int indice) const
{
    const auto v = p->Imagenes();
    // Numbers start at 1; out of range gives a null image.
    if (indice < 1 || indice > int(v.size())) return {};
    const Tramo& t = *v[size_t(indice) - 1];
    // Decoded again from the stored bytes at every call.
    return QImage::fromData(p->doc.imagenes[size_t(t.imagen)].datos);
}

QSizeF DocumentoWord::TamanoImagen(int indice) const
{
    const auto v = p->Imagenes();
    if (indice < 1 || indice > int(v.size())) return {};
    return v[size_t(indice) - 1]->tamanoImagen;
}

// --- Whole document -------------------------------------------------------------------------------

void DocumentoWord::FijaPagina(QSizeF tamano, QMarginsF margenes)
{
    // An invalid or empty size keeps the page as it was; the margins are always set.
    if (tamano.isValid() && !tamano.isEmpty()) p->doc.pagina = tamano;
    p->doc.margenes = margenes;
}

void DocumentoWord::FijaFuentePredeterminada(const QString& fuente, double puntos)
{
    // An empty font or a size of 0 or less keeps the current default.
    if (!fuente.isEmpty()) p->doc.predeterminado.fuente = fuente;
    if (puntos > 0) p->doc.predeterminado.tamano = puntos;
}

QString DocumentoWord::Texto() const
{
    QString s;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        // One line per paragraph, table cells included, in document order: a body of "A" and an
        // empty paragraph gives "A\n\n".
        s += TextoEntre(par, 0, par.Longitud());
        s += u'\n';
        return false;
    });
    return s;
}

bool DocumentoWord::Imprime(const DestinoImpresion& destino, QString* error) const
{
    // Laid out from the model as it is now; the document is not changed.
    const ImpresionDocumento impresion(p->doc);
    return impresion.Envia(destino, error);
}

const Documento& DocumentoWord::Modelo() const
{
    return p->doc;
}

} // namespace marbel
