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

    class Parte;

private:
    const documento::Documento& m_doc;
    QSet<QString> m_nombresMarcadores; // upper-cased names of the model's own bookmarks
    QSet<QString> m_envueltos;         // fields already given a bookmark of their name
    std::map<QString, int> m_abiertos; // bookmark name -> id, until its end is written
    int m_siguienteId = 0;
    int m_dibujos = 0;
    std::map<int, QString> m_medios; // picture index -> media file name

    void RecogeNombresMarcadores(const std::vector<documento::Bloque>& bloques);
    // The main part, written as text (no tree in between).
    QByteArray PartePrincipal();
    void EscribeBloques(const std::vector<documento::Bloque>& bloques, Parte& x);
    void EscribeFormato(const documento::Formato& f, Parte& x) const;
    void EscribePropiedades(const documento::Formato& f, Parte& x) const;
    void AbreRun(Parte& x, const documento::Formato& f) const;
    void EscribeParrafo(const documento::Parrafo& p, Parte& x);
    void EscribeCampo(const documento::Tramo& t, Parte& x);
    void EscribeImagen(const documento::Tramo& t, Parte& x);
    void EscribeTabla(const documento::Tabla& t, Parte& x);

    QByteArray TiposContenido() const;
    QByteArray RelacionesPaquete() const;
    QByteArray PropiedadesPersonalizadas() const;
    QByteArray RelacionesDocumento() const;
    QByteArray Estilos() const;
};

} // namespace marbel::ooxml
