#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace marbel {

// Every message box of the program goes through this service: text, title, icon and buttons in,
// the user's answer out. The window implementation shows a QMessageBox; tests script the answers;
// the support tool writes to standard error.
class ServicioMensajes
{
public:
    enum class Icono { Ninguno, Critico, Pregunta, Exclamacion, Informacion };
    enum class Botones { Aceptar, AceptarCancelar, SiNo, SiNoCancelar };
    enum class Respuesta { Aceptar, Cancelar, Si, No };

    static inline const QString TituloPrograma = QStringLiteral("Marbel");

    virtual ~ServicioMensajes() = default;
    virtual Respuesta Muestra(const QString& texto, const QString& titulo = TituloPrograma,
                              Icono icono = Icono::Ninguno, Botones botones = Botones::Aceptar) = 0;

    // Shorthands for the two kinds the program uses most.
    void Aviso(const QString& texto, const QString& titulo = TituloPrograma)
    {
        Muestra(texto, titulo, Icono::Exclamacion, Botones::Aceptar);
    }
    bool Pregunta(const QString& texto, const QString& titulo = TituloPrograma)
    {
        return Muestra(texto, titulo, Icono::Pregunta, Botones::SiNo) == Respuesta::Si;
    }
};

// Writes each message to standard error and answers with the default button (Aceptar, or No for
// questions unless told otherwise). Used by the support tool, which has no screen.
class ServicioMensajesConsola : public ServicioMensajes
{
public:
    explicit ServicioMensajesConsola(bool responderSi = false) : m_responderSi(responderSi) {}
    Respuesta Muestra(const QString& texto, const QString& titulo, Icono icono, Botones botones) override;

private:
    bool m_responderSi;
};

// Records every message and answers from a script; for tests. With an empty script it answers
// Aceptar, or No for Yes/No questions.
class ServicioMensajesGuion : public ServicioMensajes
{
public:
    struct Mensaje
    {
        QString texto;
        QString titulo;
        Icono icono;
        Botones botones;
    };

    Respuesta Muestra(const QString& texto, const QString& titulo, Icono icono, Botones botones) override;

    void Responde(Respuesta r) { m_respuestas.push_back(r); }
    // Called for each message, before the answer; lets a test act while a "modal" box is up.
    void AlMostrar(std::function<void(const Mensaje&)> f) { m_alMostrar = std::move(f); }
    const std::vector<Mensaje>& Mensajes() const { return m_mensajes; }
    QStringList Textos() const;
    void Limpia() { m_mensajes.clear(); m_respuestas.clear(); }

private:
    std::vector<Mensaje> m_mensajes;
    std::vector<Respuesta> m_respuestas;
    std::function<void(const Mensaje&)> m_alMostrar;
};

} // namespace marbel
