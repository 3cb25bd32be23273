#pragma once
// Hostile file-system conditions for tests: writes that fail for want of room, FIFOs in place of
// files. Each undoes itself when it goes out of scope.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace marbel::pruebas {

// While it lives, no file of this process or of the processes it starts may grow beyond `bytes`:
// a write past that fails (EFBIG) as a write to a full disk does (ENOSPC).
class LimiteTamano
{
public:
    explicit LimiteTamano(rlim_t bytes)
    {
        // Otherwise the kernel ends the process instead of failing the write.
        m_senal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_antes);
        rlimit limite = m_antes;
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteTamano()
    {
        setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_senal);
    }
    LimiteTamano(const LimiteTamano&) = delete;
    LimiteTamano& operator=(const LimiteTamano&) = delete;

private:
    rlimit m_antes{};
    void (*m_senal)(int) = SIG_DFL;
};

// A file of `bytes` bytes that takes no room on the disk (a sparse file: zeros, never written),
// for readers that must refuse a huge file before reading it.
inline bool CreaFicheroDisperso(const QString& ruta, qint64 bytes)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool hecho = ::ftruncate(fd, off_t(bytes)) == 0;
    ::close(fd);
    return hecho;
}

// A folder on a tmpfs of `bytes` bytes: a real full disk. Only root may mount; Montada() says
// whether it worked (tests skip otherwise).
class DiscoPequeno
{
public:
    explicit DiscoPequeno(qint64 bytes)
    {
        m_montada = m_dir.isValid() && geteuid() == 0 &&
                    mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                          ("size=" + QByteArray::number(bytes)).constData()) == 0;
    }
    ~DiscoPequeno()
    {
        if (m_montada) umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    bool Montada() const { return m_montada; }
    QString Ruta() const { return m_dir.path(); }
    // From now on nothing in it can be written, not even by root: a program folder installed on a
    // read-only medium.
    bool PasaASoloLectura()
    {
        return m_montada && mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                                  MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_montada = false;
};

inline bool CreaFifo(const QString& ruta)
{
    return mkfifo(QFile::encodeName(ruta).constData(), 0600) == 0;
}

// What a test puts where the program expects a file of its own: "carpeta", "enlace" (to
// `destino`), "enlace-roto", "fifo" or "dispositivo" (a character device like /dev/null). False
// when it cannot be made; a device needs root (`sinPermiso` tells that case apart).
inline bool CreaEstorbo(const QString& clase, const QString& ruta, const QString& destino = {},
                        bool* sinPermiso = nullptr)
{
    if (sinPermiso) *sinPermiso = false;
    if (clase == QLatin1String("carpeta")) return QDir().mkpath(ruta);
    if (clase == QLatin1String("enlace")) return QFile::link(destino, ruta);
    if (clase == QLatin1String("enlace-roto")) return QFile::link(ruta + QStringLiteral(".no-existe"), ruta);
    if (clase == QLatin1String("fifo")) return CreaFifo(ruta);
    if (clase == QLatin1String("dispositivo")) {
        if (::mknod(QFile::encodeName(ruta).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0) return true;
        if (sinPermiso) *sinPermiso = errno == EPERM;
    }
    return false;
}

// Code that opens a FIFO waits for the other end for ever. So that a test of such code fails
// instead of hanging, this opens the FIFO at both ends after `espera` and drains it for a moment:
// a blocked reader then sees the end of the file, a blocked writer finishes.
class GuardaFifo
{
public:
    GuardaFifo(const QString& ruta, std::chrono::milliseconds espera = std::chrono::seconds(3))
        : m_ruta(QFile::encodeName(ruta)), m_hilo([this, espera] { Vigila(espera); })
    {
    }
    ~GuardaFifo()
    {
        m_fin = true;
        m_hilo.join();
    }
    GuardaFifo(const GuardaFifo&) = delete;
    GuardaFifo& operator=(const GuardaFifo&) = delete;

private:
    void Vigila(std::chrono::milliseconds espera)
    {
        const auto limite = std::chrono::steady_clock::now() + espera;
        while (!m_fin && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_fin) return;
        struct stat st
        {
        };
        if (lstat(m_ruta.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
        // Opening both ends at once never blocks.
        const int fd = open(m_ruta.constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0) return;
        char bloque[4096];
        for (int i = 0; i < 20; ++i) {
            while (read(fd, bloque, sizeof bloque) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(fd);
    }

    QByteArray m_ruta;
    std::atomic<bool> m_fin{false};
    std::thread m_hilo;
};

} // namespace marbel::pruebas
