#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <map>
#include <pugixml.hpp>
#include <vector>

#include "DocumentoModelo.h"

namespace marbel::ooxml {

// The model written as the parts of a word-processing package, composed into its ZIP. Every form
// field is wrapped in a bookmark of its own name unless the model has one of that name already.
class EscritorOoxml
{
public:
    explicit EscritorOoxml(const documento::Documento& doc) : m_doc(doc) {}

    bool Compone(QByteArray& paquete, QString* error);

private:
    const documento::Documento& m_doc;
    QSet<QString> m_nombresMarcadores; // upper-cased names of the model's own bookmarks
    QSet<QString> m_envueltos;         // fields already given a bookmark of their name
    std::map<QString, int> m_abiertos; // bookmark name -> id, until its end is written
    int m_siguienteId = 0;
    int m_dibujos = 0;
    std::map<int, QString> m_medios; // picture index -> media file name

    void RecogeNombresMarcadores(const std::vector<documento::Bloque>& bloques);
    void EscribeBloques(const std::vector<documento::Bloque>& bloques, pugi::xml_node destino);
    void EscribeFormato(const documento::Formato& f, pugi::xml_node rPr) const;
    pugi::xml_node NuevoRun(pugi::xml_node p, const documento::Formato& f) const;
    void EscribeParrafo(const documento::Parrafo& p, pugi::xml_node destino);
    void EscribeCampo(const documento::Tramo& t, pugi::xml_node wp);
    void EscribeImagen(const documento::Tramo& t, pugi::xml_node wp);
    void EscribeTabla(const documento::Tabla& t, pugi::xml_node destino);

    QByteArray TiposContenido() const;
    QByteArray RelacionesPaquete() const;
    QByteArray PropiedadesPersonalizadas() const;
    QByteArray RelacionesDocumento() const;
    QByteArray Estilos() const;
};

} // namespace marbel::ooxml
