#pragma once
#include <QString>

namespace marbel {

// Where the register of received applications is kept: a SQLite file (nothing to set up; one
// desk, or several on one machine) or a PostgreSQL database that several desks write to.
struct DireccionRegistro
{
    enum class Motor
    {
        SQLite,
        PostgreSQL,
    };
    Motor motor = Motor::SQLite;
    QString fichero; // SQLite

    // PostgreSQL. An empty server and no "host" option: libpq's default (the local socket).
    QString servidor; // a name, an address, or the folder of a Unix socket
    int puerto = -1;
    QString base;
    QString usuario;
    QString contrasena;
    QString opciones; // for the driver: "sslmode=require;connect_timeout=10"

    // How the register is named in messages: the file, or the URL without its password.
    QString Texto() const;
};

// The variable of the environment that names the register when --base is not given.
inline const char* const kVariableRegistro = "MARBEL_REGISTRO";
// The SQLite file in the data folder used when nothing else names the register.
inline const QString kFicheroRegistro = QStringLiteral("registro.sqlite");

// Takes apart the name of a register:
//   postgresql://[USUARIO[:CONTRASEÑA]@][SERVIDOR][:PUERTO]/BASE[?host=CARPETA&sslmode=...&connect_timeout=N]
//   (also "postgres://"; each part percent-encoded as in a URL; "host" names the socket folder)
//   sqlite:RUTA, or a plain path: a SQLite file.
// False, with `error` in Spanish, when it is none of them; the error never repeats the text, which
// may hold a password.
bool InterpretaDireccionRegistro(const QString& texto, DireccionRegistro& direccion, QString* error = nullptr);

// The register of this run: `opcion` (--base) when given, else the variable MARBEL_REGISTRO when
// set and not empty, else kFicheroRegistro in `carpetaDatos`.
bool DireccionRegistroDe(const QString& opcion, const QString& carpetaDatos, DireccionRegistro& direccion,
                         QString* error = nullptr);

} // namespace marbel
