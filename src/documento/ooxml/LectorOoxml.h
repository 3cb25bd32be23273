#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "DocumentoModelo.h"

namespace marbel::ooxml {

class PaqueteZip;

// The package's word-processing parts read into the model: the main part and its relationships,
// the default font of its styles, its pictures and its custom properties. What it reads is
// counted against the limits of DocumentoOoxml as it goes.
class LectorOoxml
{
public:
    LectorOoxml(PaqueteZip& zip, documento::Documento& doc) : m_zip(zip), m_doc(doc) {}

    // False, with the reason in `error`, when the package holds no document. Throws Rechazo when
    // the package breaks a limit.
    bool Lee(QString* error);
    // The custom properties, when the package has them; a part that does not parse adds none.
    void LeePropiedades();

private:
    class Nivel;
    struct CampoAbierto;
    struct EstadoParrafo;
    enum class Destino;

    PaqueteZip& m_zip;
    documento::Documento& m_doc;
    QString m_carpeta;
    QHash<QString, QString> m_relaciones; // id -> part name
    QSet<QString> m_estilosConBordes;
    std::map<QString, QString> m_marcadores;    // bookmark id -> name ("" for those skipped)
    std::vector<documento::Tramo> m_pendientes; // bookmark ends met between blocks
    QHash<QString, int> m_imagenes;             // media part -> index in m_doc.imagenes (-1: unusable)
    // What has been read so far, against the limits.
    int m_nivel = 0;         // containers and tables around what is being read
    int m_tablas = 0;        // tables around it
    int m_columnasTabla = 0; // widest row so far of the table being read
    qint64 m_piezas = 0, m_caracteres = 0, m_celdas = 0, m_pixeles = 0;

    void CuentaPieza();
    void CuentaCaracteres(qsizetype n);

    QString PartePrincipal();
    QString Resuelve(const QString& destino) const;
    void LeeRelaciones(const QString& parte);
    void LeeEstilos();
    void LeeSeccion(const pugi::xml_node& sect);
    documento::Parrafo NuevoParrafo() const { return documento::Parrafo{}; }

    void LeeBloques(const pugi::xml_node& contenedor, std::vector<documento::Bloque>& bloques);
    void LeeMarcador(const pugi::xml_node& n, std::vector<documento::Tramo>& destino);
    void AnadeTexto(documento::Parrafo& p, const QString& texto, const documento::Formato& f);
    documento::Parrafo LeeParrafo(const pugi::xml_node& p);
    void LeeContenido(const pugi::xml_node& contenedor, EstadoParrafo& e);
    static Destino DestinoTexto(EstadoParrafo& e, CampoAbierto** campo);
    void Texto(EstadoParrafo& e, const QString& texto, const documento::Formato& f, bool saltoLinea = false);
    void LeeRun(const pugi::xml_node& r, EstadoParrafo& e);
    void AbreCampo(const pugi::xml_node& fldChar, const documento::Formato& f, EstadoParrafo& e);
    void CierraCampo(EstadoParrafo& e);
    void LeeDibujo(const pugi::xml_node& dibujo, const documento::Formato& f, documento::Parrafo& p);
    int ImagenDe(const QString& parte);

    std::unique_ptr<documento::Tabla> LeeTabla(const pugi::xml_node& tbl);
    std::unique_ptr<documento::Tabla> LeeTablaDentro(const pugi::xml_node& tbl);
    void LeeFilas(const pugi::xml_node& contenedor, documento::Tabla& t, std::vector<double>& anchosPrimera);
    void LeeCeldas(const pugi::xml_node& contenedor, documento::Fila& fila, std::vector<double>* anchos,
                   int& columnas);
};

} // namespace marbel::ooxml
