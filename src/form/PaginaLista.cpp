#include "PaginaLista.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "ServicioMensajes.h"

namespace marbel {

QLabel* CreaCabecera(QWidget* pagina, int indice)
{
    auto* l = new QLabel(pagina);
    // The headings are one control array: lblGrid, lblGrid_1 ... lblGrid_4.
    l->setObjectName(indice == 0 ? QStringLiteral("lblGrid") : QStringLiteral("lblGrid_%1").arg(indice));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

GrillaDatos* CreaGrilla(QWidget* pagina, const char* nombre, const QStringList& campos,
                        const QStringList& titulos)
{
    auto* g = new GrillaDatos(pagina);
    g->setObjectName(QString::fromLatin1(nombre));
    g->FijaColumnas(campos, titulos);
    return g;
}

ListaDatos* CreaLista(QWidget* pagina, const char* nombre)
{
    auto* l = new ListaDatos(pagina);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

QLineEdit* CreaTexto(QWidget* pagina, const char* nombre, int caracteres)
{
    auto* t = new QLineEdit(pagina);
    t->setObjectName(QString::fromLatin1(nombre));
    if (caracteres > 0)
        t->setFixedWidth(t->fontMetrics().horizontalAdvance(QString(caracteres + 1, QLatin1Char('0'))) + 14);
    return t;
}

QPushButton* CreaBoton(QWidget* pagina, const char* nombre, const QString& texto)
{
    auto* b = new QPushButton(texto, pagina);
    b->setObjectName(QString::fromLatin1(nombre));
    // Enter presses the button that has the focus (on the fields it moves on to the next field).
    b->setAutoDefault(true);
    return b;
}

void FijaAnchos(GrillaDatos* grilla, const QList<int>& caracteres)
{
    const auto aplica = [grilla, caracteres] {
        const int letra = grilla->fontMetrics().averageCharWidth();
        for (int c = 0; c < caracteres.size(); ++c)
            grilla->setColumnWidth(c, caracteres[c] * letra + 12);
    };
    aplica();
    // Refreshing the grid resets its model, and with it the widths of the columns.
    QObject::connect(grilla->Modelo(), &QAbstractItemModel::modelReset, grilla, aplica);
}

QLabel* CreaEtiqueta(const QString& texto, QWidget* campo)
{
    auto* l = new QLabel(texto, campo->parentWidget());
    l->setBuddy(campo);
    return l;
}

bool VaASeleccionada(GrillaDatos* grilla)
{
    const std::vector<Recordset::Marcador> filas = grilla->MarcadoresSeleccionados();
    const RecordsetPtr tabla = grilla->Tabla();
    if (filas.size() != 1 || !tabla) return false;
    tabla->SetBookmark(filas.front());
    return true;
}

void TerminaEdicion(GrillaDatos* grilla)
{
    const RecordsetPtr tabla = grilla->Tabla();
    try {
        if (tabla && tabla->State() == Recordset::adStateOpen && tabla->RecordCount() > 0) {
            tabla->MoveFirst();
            tabla->Update();
            tabla->MoveLast();
        }
    } catch (const Fallo&) {
        // The row is saved already; only where the grid stands is at stake.
    }
    grilla->Refresca();
}

bool PreguntaBorrado(ServicioMensajes& mensajes, const QString& texto)
{
    return mensajes.Muestra(texto, QStringLiteral("Solicitudes"), ServicioMensajes::Icono::Exclamacion,
                            ServicioMensajes::Botones::SiNo) == ServicioMensajes::Respuesta::Si;
}

} // namespace marbel
