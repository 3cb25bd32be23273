#!/usr/bin/env python3
"""Writes the catalog sources of the sample delivered with Marbel (data/catalogo/F00NN-*.txt).

The sample is a competition for health posts in the eight provinces of Andalucía: real towns,
primary-care districts (health areas) and basic health zones, the institutions that employ the
staff, twenty professional bodies and a few thousand posts with their links to bodies and groups.
Everything that is drawn at random comes from one fixed seed, so running the script again gives the
same files byte for byte. The build never runs it: the files it writes are committed and turned
into the catalog files by "marbel-admin catalogo cifrar".

Usage: python3 genera_muestra.py [DIR]     (DIR defaults to the script's own folder)

LEEME.md explains the columns of each file and why the codes are shaped as they are.
"""
import os
import random
import sys

SEMILLA = 20240312
BASE36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

# ---------------------------------------------------------------------------------------------
# Provinces of Spain (F0001: the applicant's address may be anywhere). Names fit in 20 characters.
PROVINCIAS_ESPANA = [
    ("01", "Araba/Álava"), ("02", "Albacete"), ("03", "Alicante/Alacant"), ("04", "Almería"),
    ("05", "Ávila"), ("06", "Badajoz"), ("07", "Illes Balears"), ("08", "Barcelona"),
    ("09", "Burgos"), ("10", "Cáceres"), ("11", "Cádiz"), ("12", "Castellón/Castelló"),
    ("13", "Ciudad Real"), ("14", "Córdoba"), ("15", "A Coruña"), ("16", "Cuenca"),
    ("17", "Girona"), ("18", "Granada"), ("19", "Guadalajara"), ("20", "Gipuzkoa"),
    ("21", "Huelva"), ("22", "Huesca"), ("23", "Jaén"), ("24", "León"), ("25", "Lleida"),
    ("26", "La Rioja"), ("27", "Lugo"), ("28", "Madrid"), ("29", "Málaga"), ("30", "Murcia"),
    ("31", "Navarra"), ("32", "Ourense"), ("33", "Asturias"), ("34", "Palencia"),
    ("35", "Las Palmas"), ("36", "Pontevedra"), ("37", "Salamanca"), ("38", "S.C. de Tenerife"),
    ("39", "Cantabria"), ("40", "Segovia"), ("41", "Sevilla"), ("42", "Soria"),
    ("43", "Tarragona"), ("44", "Teruel"), ("45", "Toledo"), ("46", "Valencia/València"),
    ("47", "Valladolid"), ("48", "Bizkaia"), ("49", "Zamora"), ("50", "Zaragoza"),
    ("51", "Ceuta"), ("52", "Melilla"),
]

# The health map of the competition: province (code, name, one letter for institution codes,
# the three towns with a municipal health service), its areas (primary-care districts), each with
# its basic health zones, each zone with its towns. The first town of a province is its capital;
# a capital may be split into several zones.
MAPA = [
    ("04", "Almería", "A", ["Almería", "El Ejido", "Roquetas de Mar"], [
        ("Almería", [
            ("Almería - Centro", ["Almería"]),
            ("Almería - Los Molinos", ["Almería"]),
            ("Almería - Nueva Andalucía", ["Almería"]),
            ("Níjar", ["Níjar"]),
            ("Huércal de Almería", ["Huércal de Almería", "Viator", "Pechina"]),
            ("Tabernas", ["Tabernas", "Gérgal"]),
            ("Alhama de Almería", ["Alhama de Almería", "Canjáyar"]),
            ("Río Nacimiento", ["Abla", "Fiñana"]),
        ]),
        ("Poniente de Almería", [
            ("El Ejido", ["El Ejido", "La Mojonera"]),
            ("Roquetas de Mar", ["Roquetas de Mar", "Vícar"]),
            ("Adra", ["Adra"]),
            ("Berja", ["Berja", "Dalías"]),
            ("Alpujarra Almeriense", ["Laujar de Andarax", "Fondón"]),
        ]),
        ("Levante-Alto Almanzora", [
            ("Vera", ["Vera", "Garrucha", "Mojácar"]),
            ("Cuevas del Almanzora", ["Cuevas del Almanzora", "Pulpí"]),
            ("Huércal-Overa", ["Huércal-Overa"]),
            ("Albox", ["Albox", "Arboleas"]),
            ("Los Vélez", ["Vélez-Rubio", "Vélez-Blanco"]),
            ("Alto Almanzora", ["Serón", "Tíjola", "Macael", "Olula del Río"]),
            ("Carboneras", ["Carboneras", "Sorbas"]),
        ]),
    ]),
    ("11", "Cádiz", "C", ["Cádiz", "Jerez de la Frontera", "Algeciras"], [
        ("Bahía de Cádiz-La Janda", [
            ("Cádiz - La Laguna", ["Cádiz"]),
            ("Cádiz - Casco Antiguo", ["Cádiz"]),
            ("San Fernando", ["San Fernando"]),
            ("Chiclana de la Frontera", ["Chiclana de la Frontera"]),
            ("Puerto Real", ["Puerto Real"]),
            ("Medina Sidonia", ["Medina Sidonia", "Paterna de Rivera", "Alcalá de los Gazules"]),
            ("La Janda", ["Vejer de la Frontera", "Barbate", "Conil de la Frontera",
                          "Benalup-Casas Viejas"]),
        ]),
        ("Jerez-Costa Noroeste", [
            ("Jerez - Centro", ["Jerez de la Frontera"]),
            ("Jerez - La Granja", ["Jerez de la Frontera"]),
            ("El Puerto de Santa María", ["El Puerto de Santa María"]),
            ("Sanlúcar de Barrameda", ["Sanlúcar de Barrameda", "Trebujena"]),
            ("Rota", ["Rota"]),
            ("Chipiona", ["Chipiona"]),
        ]),
        ("Sierra de Cádiz", [
            ("Arcos de la Frontera", ["Arcos de la Frontera", "Bornos"]),
            ("Villamartín", ["Villamartín", "Prado del Rey", "Puerto Serrano"]),
            ("Olvera", ["Olvera", "Setenil de las Bodegas", "Alcalá del Valle"]),
            ("Ubrique", ["Ubrique", "Grazalema", "El Bosque"]),
            ("Algodonales", ["Algodonales"]),
        ]),
        ("Campo de Gibraltar", [
            ("Algeciras - Centro", ["Algeciras"]),
            ("Algeciras - La Bajadilla", ["Algeciras"]),
            ("La Línea de la Concepción", ["La Línea de la Concepción"]),
            ("San Roque", ["San Roque"]),
            ("Los Barrios", ["Los Barrios"]),
            ("Tarifa", ["Tarifa"]),
            ("Jimena de la Frontera", ["Jimena de la Frontera", "Castellar de la Frontera"]),
        ]),
    ]),
    ("14", "Córdoba", "O", ["Córdoba", "Lucena", "Puente Genil"], [
        ("Córdoba", [
            ("Córdoba - Centro", ["Córdoba"]),
            ("Córdoba - Levante", ["Córdoba"]),
            ("Córdoba - Fuensanta", ["Córdoba"]),
            ("Córdoba - Occidente", ["Córdoba"]),
            ("Villaviciosa de Córdoba", ["Villaviciosa de Córdoba"]),
        ]),
        ("Córdoba Sur", [
            ("Cabra", ["Cabra", "Doña Mencía"]),
            ("Lucena", ["Lucena"]),
            ("Priego de Córdoba", ["Priego de Córdoba", "Carcabuey"]),
            ("Baena", ["Baena", "Luque"]),
            ("Puente Genil", ["Puente Genil"]),
            ("Montilla", ["Montilla", "Montalbán de Córdoba"]),
            ("Aguilar de la Frontera", ["Aguilar de la Frontera", "Monturque"]),
            ("Rute", ["Rute", "Iznájar", "Benamejí"]),
            ("Castro del Río", ["Castro del Río"]),
        ]),
        ("Córdoba Norte", [
            ("Pozoblanco", ["Pozoblanco", "Añora", "Dos Torres"]),
            ("Villanueva de Córdoba", ["Villanueva de Córdoba"]),
            ("Peñarroya-Pueblonuevo", ["Peñarroya-Pueblonuevo", "Bélmez", "Fuente Obejuna"]),
            ("Hinojosa del Duque", ["Hinojosa del Duque", "Belalcázar"]),
        ]),
        ("Guadalquivir", [
            ("Palma del Río", ["Palma del Río", "Posadas", "Hornachuelos"]),
            ("Montoro", ["Montoro", "Adamuz", "Villa del Río"]),
            ("Bujalance", ["Bujalance"]),
            ("La Carlota", ["La Carlota", "Fuente Palmera"]),
        ]),
    ]),
    ("18", "Granada", "G", ["Granada", "Motril", "Loja"], [
        ("Granada", [
            ("Granada - Cartuja", ["Granada"]),
            ("Granada - Zaidín", ["Granada"]),
            ("Granada - Albaicín", ["Granada"]),
            ("Granada - La Chana", ["Granada"]),
        ]),
        ("Metropolitano de Granada", [
            ("Santa Fe", ["Santa Fe", "Chauchina"]),
            ("Maracena", ["Maracena", "Albolote", "Peligros"]),
            ("Armilla", ["Armilla", "Ogíjares", "Churriana de la Vega"]),
            ("Las Gabias", ["Las Gabias", "Alhendín"]),
            ("Atarfe", ["Atarfe", "Pinos Puente"]),
            ("Huétor Vega", ["Huétor Vega", "Monachil"]),
            ("Loja", ["Loja", "Huétor-Tájar", "Salar"]),
            ("Alhama de Granada", ["Alhama de Granada"]),
            ("Íllora", ["Íllora"]),
        ]),
        ("Nordeste de Granada", [
            ("Guadix", ["Guadix", "Purullena"]),
            ("Baza", ["Baza", "Caniles", "Zújar"]),
            ("Huéscar", ["Huéscar", "Orce"]),
            ("Iznalloz", ["Iznalloz"]),
        ]),
        ("Sur de Granada", [
            ("Motril", ["Motril", "Salobreña"]),
            ("Almuñécar", ["Almuñécar"]),
            ("Órgiva", ["Órgiva", "Lanjarón"]),
            ("Albuñol", ["Albuñol"]),
            ("Alpujarra Granadina", ["Ugíjar", "Cádiar"]),
        ]),
    ]),
    ("21", "Huelva", "H", ["Huelva", "Lepe", "Almonte"], [
        ("Huelva-Costa", [
            ("Huelva - Centro", ["Huelva"]),
            ("Huelva - El Torrejón", ["Huelva"]),
            ("Huelva - Isla Chica", ["Huelva"]),
            ("Punta Umbría", ["Punta Umbría", "Aljaraque"]),
            ("Lepe", ["Lepe", "Cartaya"]),
            ("Isla Cristina", ["Isla Cristina"]),
            ("Ayamonte", ["Ayamonte", "Villablanca"]),
            ("Gibraleón", ["Gibraleón", "San Bartolomé de la Torre"]),
            ("Moguer", ["Moguer", "Palos de la Frontera", "San Juan del Puerto"]),
        ]),
        ("Condado-Campiña", [
            ("La Palma del Condado", ["La Palma del Condado", "Villalba del Alcor"]),
            ("Bollullos Par del Condado", ["Bollullos Par del Condado",
                                           "Rociana del Condado"]),
            ("Almonte", ["Almonte", "Hinojos"]),
            ("Niebla", ["Niebla", "Trigueros", "Beas"]),
        ]),
        ("Sierra de Huelva-Andévalo", [
            ("Aracena", ["Aracena", "Alájar"]),
            ("Cortegana", ["Cortegana", "Jabugo", "Almonaster la Real"]),
            ("Cumbres Mayores", ["Cumbres Mayores", "Encinasola"]),
            ("Minas de Riotinto", ["Minas de Riotinto", "Nerva", "Zalamea la Real"]),
            ("Valverde del Camino", ["Valverde del Camino", "Calañas"]),
            ("Puebla de Guzmán", ["Puebla de Guzmán", "Alosno"]),
        ]),
    ]),
    ("23", "Jaén", "J", ["Jaén", "Linares", "Úbeda"], [
        ("Jaén", [
            ("Jaén - Centro", ["Jaén"]),
            ("Jaén - El Valle", ["Jaén"]),
            ("Jaén - Belén", ["Jaén"]),
            ("Mancha Real", ["Mancha Real", "Pegalajar"]),
            ("Martos", ["Martos", "Torredonjimeno"]),
            ("Torredelcampo", ["Torredelcampo"]),
            ("Mengíbar", ["Mengíbar", "Villatorres", "Jabalquinto"]),
        ]),
        ("Jaén Norte", [
            ("Linares", ["Linares"]),
            ("Bailén", ["Bailén", "Baños de la Encina"]),
            ("La Carolina", ["La Carolina", "Guarromán"]),
            ("Andújar", ["Andújar", "Marmolejo"]),
            ("Arjona", ["Arjona", "Lopera", "Porcuna"]),
        ]),
        ("Jaén Nordeste", [
            ("Úbeda", ["Úbeda"]),
            ("Baeza", ["Baeza"]),
            ("Villacarrillo", ["Villacarrillo", "Villanueva del Arzobispo"]),
            ("Cazorla", ["Cazorla", "Quesada", "Peal de Becerro"]),
            ("Santisteban del Puerto", ["Santisteban del Puerto", "Navas de San Juan"]),
            ("Sierra de Segura", ["Beas de Segura", "Orcera"]),
        ]),
        ("Jaén Sur", [
            ("Alcalá la Real", ["Alcalá la Real", "Castillo de Locubín"]),
            ("Alcaudete", ["Alcaudete"]),
            ("Huelma", ["Huelma", "Cambil"]),
            ("Jódar", ["Jódar"]),
        ]),
    ]),
    ("29", "Málaga", "M", ["Málaga", "Marbella", "Vélez-Málaga"], [
        ("Málaga", [
            ("Málaga - El Palo", ["Málaga"]),
            ("Málaga - Ciudad Jardín", ["Málaga"]),
            ("Málaga - Carranque", ["Málaga"]),
            ("Málaga - Trinidad", ["Málaga"]),
            ("Málaga - Churriana", ["Málaga"]),
        ]),
        ("Costa del Sol", [
            ("Marbella", ["Marbella"]),
            ("Estepona", ["Estepona", "Casares"]),
            ("Fuengirola", ["Fuengirola"]),
            ("Mijas", ["Mijas"]),
            ("Benalmádena", ["Benalmádena"]),
            ("Torremolinos", ["Torremolinos"]),
            ("Manilva", ["Manilva"]),
        ]),
        ("Valle del Guadalhorce", [
            ("Cártama", ["Cártama", "Pizarra"]),
            ("Alhaurín de la Torre", ["Alhaurín de la Torre"]),
            ("Alhaurín el Grande", ["Alhaurín el Grande"]),
            ("Coín", ["Coín", "Monda", "Tolox"]),
            ("Álora", ["Álora", "Almogía"]),
        ]),
        ("Axarquía", [
            ("Vélez-Málaga", ["Vélez-Málaga"]),
            ("Nerja", ["Nerja", "Frigiliana"]),
            ("Torrox", ["Torrox", "Algarrobo"]),
            ("Rincón de la Victoria", ["Rincón de la Victoria"]),
            ("Colmenar", ["Colmenar", "Riogordo"]),
            ("Periana", ["Periana"]),
        ]),
        ("Serranía de Ronda", [
            ("Ronda", ["Ronda", "Arriate"]),
            ("Cortes de la Frontera", ["Cortes de la Frontera"]),
            ("Gaucín", ["Gaucín"]),
        ]),
        ("Norte de Málaga", [
            ("Antequera", ["Antequera", "Mollina"]),
            ("Archidona", ["Archidona", "Villanueva del Trabuco"]),
            ("Campillos", ["Campillos"]),
        ]),
    ]),
    ("41", "Sevilla", "S", ["Sevilla", "Dos Hermanas", "Alcalá de Guadaíra"], [
        ("Sevilla", [
            ("Sevilla - Macarena", ["Sevilla"]),
            ("Sevilla - Triana", ["Sevilla"]),
            ("Sevilla - Los Remedios", ["Sevilla"]),
            ("Sevilla - Cerro del Águila", ["Sevilla"]),
            ("Sevilla - Torreblanca", ["Sevilla"]),
        ]),
        ("Aljarafe", [
            ("Mairena del Aljarafe", ["Mairena del Aljarafe", "Palomares del Río"]),
            ("Tomares", ["Tomares", "San Juan de Aznalfarache"]),
            ("Coria del Río", ["Coria del Río", "La Puebla del Río"]),
            ("Camas", ["Camas", "Castilleja de la Cuesta"]),
            ("Sanlúcar la Mayor", ["Sanlúcar la Mayor", "Olivares", "Pilas"]),
        ]),
        ("Sevilla Norte", [
            ("Lora del Río", ["Lora del Río", "Alcolea del Río"]),
            ("Cantillana", ["Cantillana", "Villaverde del Río"]),
            ("Sierra Norte de Sevilla", ["Cazalla de la Sierra", "Constantina"]),
            ("La Rinconada", ["La Rinconada", "Brenes"]),
            ("Guillena", ["Guillena"]),
            ("Carmona", ["Carmona"]),
        ]),
        ("Sevilla Sur", [
            ("Dos Hermanas", ["Dos Hermanas"]),
            ("Alcalá de Guadaíra", ["Alcalá de Guadaíra"]),
            ("Utrera", ["Utrera"]),
            ("Los Palacios y Villafranca", ["Los Palacios y Villafranca"]),
            ("Lebrija", ["Lebrija", "Las Cabezas de San Juan"]),
            ("Morón de la Frontera", ["Morón de la Frontera"]),
        ]),
        ("Osuna", [
            ("Osuna", ["Osuna", "El Saucejo"]),
            ("Écija", ["Écija"]),
            ("Estepa", ["Estepa"]),
            ("Marchena", ["Marchena", "Paradas"]),
            ("Arahal", ["Arahal"]),
        ]),
    ]),
]

GRUPOS = ["A", "B", "C", "D", "E"]

# Bodies: codes of two to four characters, group letter first (see LEEME.md for why no more than
# four). "A5", "B6" and "B4" are the three bodies for which the printed application cites the
# legal order of the competition; the others follow the group letter with three digits.
CUERPOS = [
    ("A5", "Médicos Titulares"),
    ("A111", "Médicos de Asistencia Pública Domiciliaria (A.P.D.)"),
    ("A120", "Farmacéuticos Titulares"),
    ("A121", "Cuerpo Superior Facultativo de Instituciones Sanitarias, opción Farmacia"),
    ("A130", "Veterinarios Titulares"),
    ("A131", "Cuerpo Superior Facultativo de Instituciones Sanitarias, opción Veterinaria"),
    ("B6", "Practicantes Titulares (ATS/DUE)"),
    ("B211", "Enfermeros de Asistencia Pública Domiciliaria (ATS/DUE de A.P.D.)"),
    ("B4", "Matronas Titulares"),
    ("B221", "Matronas de Asistencia Pública Domiciliaria"),
    ("B230", "Fisioterapeutas de Atención Primaria"),
    ("B240", "Trabajadores Sociales de Atención Primaria"),
    ("C310", "Técnicos Especialistas de Laboratorio"),
    ("C320", "Técnicos Especialistas en Radiodiagnóstico"),
    ("D410", "Auxiliares de Enfermería de A.P.D."),
    ("D411", "Auxiliares de Enfermería de Centros de Salud"),
    ("D420", "Auxiliares Administrativos de Centros de Salud"),
    ("E510", "Celadores de Centros de Salud"),
    ("E511", "Celadores-Conductores"),
    ("X900", "Cuerpos a extinguir sin plazas en este concurso"),
]

# Kinds of post: weight in the draw, the bodies that may take it, the names it is called by, and
# who employs it (weights for district, provincial health office, council, provincial council).
PROFESIONES = [
    (24, ["A5", "A111"], ["Médico Titular de A.P.D.", "Médico de Familia de E.B.A.P.",
                            "Médico de Urgencias de Atención Primaria"], (85, 0, 5, 10)),
    (7, ["A120", "A121"], ["Farmacéutico Titular", "Farmacéutico de Salud Pública"],
     (40, 50, 10, 0)),
    (8, ["A130", "A131"], ["Veterinario Titular", "Veterinario de Salud Pública"],
     (40, 50, 10, 0)),
    (20, ["B6", "B211"], ["Practicante Titular (ATS/DUE)", "Enfermero de A.P.D.",
                            "Enfermero de E.B.A.P."], (85, 0, 5, 10)),
    (7, ["B4", "B221"], ["Matrona Titular", "Matrona de A.P.D."], (85, 0, 5, 10)),
    (3, ["B230"], ["Fisioterapeuta de Atención Primaria"], (90, 0, 0, 10)),
    (3, ["B240"], ["Trabajador Social de Zona Básica de Salud"], (70, 0, 15, 15)),
    (2, ["C310"], ["Técnico Especialista de Laboratorio"], (100, 0, 0, 0)),
    (2, ["C320"], ["Técnico Especialista en Radiodiagnóstico"], (100, 0, 0, 0)),
    (11, ["D410", "D411"], ["Auxiliar de Enfermería de A.P.D.",
                            "Auxiliar de Enfermería de Centro de Salud"], (85, 0, 5, 10)),
    (4, ["D420"], ["Auxiliar Administrativo de Centro de Salud"], (70, 0, 15, 15)),
    (9, ["E510", "E511"], ["Celador de Centro de Salud", "Celador-Conductor"], (70, 0, 15, 15)),
]

SITUACIONES = [
    ("01", "0", "Servicios especiales"),
    ("02", "0", "Servicio en otras Administraciones Públicas"),
    ("03", "0", "Excedencia voluntaria por interés particular"),
    ("04", "0", "Excedencia voluntaria por agrupación familiar"),
    ("05", "0", "Excedencia por cuidado de familiares"),
    ("06", "0", "Suspensión firme de funciones"),
    ("07", "0", "Expectativa de destino"),
    ("08", "1", "Otra"),
]

# Posts drawn per town: capitals, zone heads and the other towns; Resultas are fewer than Vacantes.
PESO_CAPITAL, PESO_CABECERA, PESO_OTRA = 12.0, 4.0, 1.5
FACTOR_VACANTES, FACTOR_RESULTAS = 2.6, 1.7
PARTE_OFERTA_VACANTES, PARTE_OFERTA_RESULTAS = 0.9, 0.8

# ---------------------------------------------------------------------------------------------


def codigo_zona(i):
    """Two-character zone code: 01 to 99, then A0, A1, ... (codes are unique in the whole map)."""
    if i < 100:
        return "%02d" % i
    i -= 100
    return BASE36[10 + i // 36] + BASE36[i % 36]


class Muestra:
    def __init__(self):
        self.rng = random.Random(SEMILLA)
        self.localidades = []   # (codigo, nombre, provincia)
        self.areas = []         # (codigo, nombre, provincia)
        self.zonas = []         # (codigo area, codigo zona, nombre, provincia, institucion)
        self.instituciones = []  # (codigo, nombre, area, provincia)
        self.centros = []       # (institucion, localidad)
        self.vacantes = []      # call rows of F0009
        self.resultas = []      # call rows of F0010
        self.enlaces_cuerpo = []  # (plaza, cuerpo)
        self.enlaces_grupo = []   # (plaza, grupo)
        self.oferta_vacantes = []
        self.oferta_resultas = []
        self.provincia_info = {}  # province code -> its towns, zones, areas and institutions
        self.construye_mapa()
        self.sortea_plazas()

    # The geography and the institutions ------------------------------------------------------
    def construye_mapa(self):
        n_area = 0
        n_zona = 0
        n_ayuntamiento = 0
        for cod_prov, nombre_prov, letra, municipales, areas in MAPA:
            p1 = cod_prov[0]
            localidad_de = {}   # town name -> code
            zonas_de = {}       # town code -> zone codes
            area_de = {}        # town code -> area code
            for nombre_area, zonas in areas:
                n_area += 1
                cod_area = "%02d" % n_area
                # The district of the area: its code is the area code and the province's first
                # digit, so that it reads right where column 163 is shared (see LEEME.md).
                distrito = cod_area + p1
                self.areas.append((cod_area, nombre_area, cod_prov))
                self.instituciones.append(
                    (distrito, "Distrito Sanitario " + nombre_area, cod_area, cod_prov))
                for nombre_zona, pueblos in zonas:
                    n_zona += 1
                    cod_zona = codigo_zona(n_zona)
                    self.zonas.append((cod_area, cod_zona, nombre_zona, cod_prov, distrito))
                    for pueblo in pueblos:
                        if pueblo not in localidad_de:
                            n = len(localidad_de)
                            assert n < len(BASE36), "más de 36 localidades en " + nombre_prov
                            localidad_de[pueblo] = cod_prov + BASE36[n]
                            self.localidades.append((localidad_de[pueblo], pueblo, cod_prov))
                        cod_loc = localidad_de[pueblo]
                        zonas_de.setdefault(cod_loc, []).append(cod_zona)
                        area_de.setdefault(cod_loc, cod_area)
                        if (distrito, cod_loc) not in self.centros:
                            self.centros.append((distrito, cod_loc))
            capital = self.localidades[-len(localidad_de)][0]
            area_capital = area_de[capital]
            delegacion = "S" + letra + p1
            diputacion = "D" + letra + p1
            self.instituciones.append(
                (delegacion, "Delegación Territorial de Salud en " + nombre_prov, area_capital,
                 cod_prov))
            self.instituciones.append(
                (diputacion, "Diputación Provincial de " + nombre_prov, area_capital, cod_prov))
            self.centros.append((delegacion, capital))
            self.centros.append((diputacion, capital))
            ayuntamientos = {}
            for pueblo in municipales:
                cod_loc = localidad_de[pueblo]
                codigo = "A" + BASE36[n_ayuntamiento] + p1
                n_ayuntamiento += 1
                ayuntamientos[cod_loc] = codigo
                self.instituciones.append(
                    (codigo, "Ayuntamiento de " + pueblo, area_de[cod_loc], cod_prov))
                self.centros.append((codigo, cod_loc))
            self.provincia_info[cod_prov] = dict(
                nombre=nombre_prov, capital=capital, localidad_de=localidad_de,
                zonas_de=zonas_de, area_de=area_de, delegacion=delegacion,
                diputacion=diputacion, ayuntamientos=ayuntamientos,
                cabeceras={localidad_de[zs[1][0]] for _, zonas in areas for zs in zonas})
        self.distrito_de_area = {a: i for i, _, a, _ in self.instituciones if i[:2] == a}

    # The posts ---------------------------------------------------------------------------------
    def sortea_plazas(self):
        rng = self.rng
        pesos = [p[0] for p in PROFESIONES]
        nombre_localidad = {c: n for c, n, _ in self.localidades}
        for cod_prov, info in sorted(self.provincia_info.items()):
            # Vacantes take the numbers 001-499 of the province, Resultas 500-999; 000 is a post
            # that was withdrawn: still linked to its bodies but in no call.
            siguiente = {"V": 1, "R": 500}
            for cod_loc, _, prov in self.localidades:
                if prov != cod_prov:
                    continue
                if cod_loc == info["capital"]:
                    peso = PESO_CAPITAL
                elif cod_loc in info["cabeceras"]:
                    peso = PESO_CABECERA
                else:
                    peso = PESO_OTRA
                for tipo, factor, destino in (("V", FACTOR_VACANTES, self.vacantes),
                                              ("R", FACTOR_RESULTAS, self.resultas)):
                    n = max(1, round(peso * factor * rng.uniform(0.6, 1.4)))
                    demarcaciones = {}
                    for _ in range(n):
                        prof = rng.choices(range(len(PROFESIONES)), weights=pesos)[0]
                        _, cuerpos, nombres, empleo = PROFESIONES[prof]
                        numero = siguiente[tipo]
                        siguiente[tipo] += 1
                        assert numero <= (499 if tipo == "V" else 999)
                        codigo = cod_prov + "%03d" % numero
                        zonas = info["zonas_de"][cod_loc]
                        cod_zona = zonas[rng.randrange(len(zonas))]
                        cod_area = info["area_de"][cod_loc]
                        quien = rng.choices(range(4), weights=empleo)[0]
                        if quien == 1:
                            inst = info["delegacion"]
                        elif quien == 2 and cod_loc in info["ayuntamientos"]:
                            inst = info["ayuntamientos"][cod_loc]
                        elif quien == 3:
                            inst = info["diputacion"]
                        else:
                            inst = self.distrito_de_area[cod_area]
                        assert inst[2] == cod_loc[0]
                        demarcaciones[prof] = demarcaciones.get(prof, 0) + 1
                        destino.append(dict(
                            codigo=codigo,
                            nombre=nombres[rng.randrange(len(nombres))],
                            consejeria=self.nombre_institucion(inst),
                            localidad="%s (%s)" % (nombre_localidad[cod_loc], info["nombre"]),
                            cod_consejeria=inst, cod_localidad=cod_loc, cod_area=cod_area,
                            cod_zona=cod_zona, demarcacion="%02d" % demarcaciones[prof]))
                        for cuerpo in cuerpos:
                            self.enlaces_cuerpo.append((codigo, cuerpo))
                        self.enlaces_grupo.append((codigo, cuerpos[0][0]))
            retirada = cod_prov + "000"
            for cuerpo in PROFESIONES[rng.randrange(len(PROFESIONES))][1]:
                self.enlaces_cuerpo.append((retirada, cuerpo))
        self.oferta_vacantes = [p for p in self.vacantes if rng.random() < PARTE_OFERTA_VACANTES]
        self.oferta_resultas = [p for p in self.resultas if rng.random() < PARTE_OFERTA_RESULTAS]
        # By post; the bodies of a post keep the order of their kind of post.
        self.enlaces_cuerpo.sort(key=lambda e: e[0])
        self.enlaces_grupo.sort()

    def nombre_institucion(self, codigo):
        for c, nombre, _, _ in self.instituciones:
            if c == codigo:
                return nombre
        raise KeyError(codigo)


# ---------------------------------------------------------------------------------------------
# Writing the sources: a few comment lines, the "#columnas" line that tells the catalog tool where
# each field goes, then one record per line with its fields separated by tabs.


def escribe(carpeta, nombre, descripcion, columnas, filas):
    ruta = os.path.join(carpeta, nombre)
    with open(ruta, "w", encoding="utf-8", newline="\n") as f:
        for linea in descripcion:
            f.write("# " + linea + "\n" if linea else "#\n")
        f.write("#columnas " + columnas + "\n")
        for fila in filas:
            f.write("\t".join(fila) + "\n")
    return len(filas)


AVISO = "Generado por genera_muestra.py; se puede editar a mano (véase LEEME.md)."


def escribe_todo(carpeta):
    m = Muestra()
    cuenta = {}
    prov_concurso = {p[0] for p in MAPA}
    cuenta["F0001"] = escribe(
        carpeta, "F0001-provincias.txt",
        ["Provincias de España, para el domicilio del solicitante.", AVISO],
        "CodProvincia=1:2 Provincia=3:20", [list(p) for p in PROVINCIAS_ESPANA])
    cuenta["F0002"] = escribe(
        carpeta, "F0002-provincias-concurso.txt",
        ["Provincias con plazas en el concurso.", AVISO],
        "CodProvincia=1:2 Provincia=3:20",
        [list(p) for p in PROVINCIAS_ESPANA if p[0] in prov_concurso])
    cuenta["F0003"] = escribe(
        carpeta, "F0003-localidades.txt",
        ["Localidades. El código son los dos dígitos de la provincia y un carácter más.", AVISO],
        "CodProvincia=1:2 CodLocalidad=3:3 Localidad=6:60",
        [[p, c, n] for c, n, p in m.localidades])
    cuenta["F0004"] = escribe(
        carpeta, "F0004-cuerpos.txt",
        ["Cuerpos o escalas. La primera letra del código es el grupo; los del grupo X",
         "no se ofrecen en la solicitud.", AVISO],
        "CodCuerpo=1:6 DescCuerpo=7:100", [list(c) for c in CUERPOS])
    cuenta["F0005"] = escribe(
        carpeta, "F0005-grupos.txt", ["Grupos.", AVISO], "Grupo=1:1", [[g] for g in GRUPOS])
    cuenta["F0006"] = escribe(
        carpeta, "F0006-instituciones.txt",
        ["Instituciones (consejerías): distritos sanitarios, delegaciones, diputaciones",
         "y ayuntamientos. El tercer carácter del código es el primer dígito de su provincia.",
         AVISO],
        "CodConsejeria=1:3 Consejeria=4:49 CodArea=53:8 CodProvincia=61:2",
        [list(i) for i in m.instituciones])
    cuenta["F0007"] = escribe(
        carpeta, "F0007-plazas-grupos.txt", ["Plazas de cada grupo.", AVISO],
        "CodPlaza=1:5 CodGrupo=6:1", [list(e) for e in m.enlaces_grupo])
    cuenta["F0008"] = escribe(
        carpeta, "F0008-plazas-cuerpos.txt",
        ["Plazas de cada cuerpo: código de plaza, dos blancos y el código de cuerpo.", AVISO],
        "CodPlaza=1:5 CodCuerpo=8:4", [list(e) for e in m.enlaces_cuerpo])
    columnas_conv = ("CodConvocatoria=1:7 NomConvocatoria=8:50 Consejeria=58:50 "
                     "Localidad=108:53 CodConsejeria=161:3 CodLocalidad=163:7 CodArea=171:8 "
                     "CodZona=179:8 Demarcacion=187:2")

    def filas_conv(plazas):
        return [[p["codigo"], p["nombre"], p["consejeria"], p["localidad"], p["cod_consejeria"],
                 p["cod_localidad"], p["cod_area"], p["cod_zona"], p["demarcacion"]]
                for p in plazas]

    cuenta["F0009"] = escribe(
        carpeta, "F0009-convocatoria-vacantes.txt",
        ["Plazas vacantes convocadas.", AVISO], columnas_conv, filas_conv(m.vacantes))
    cuenta["F0010"] = escribe(
        carpeta, "F0010-convocatoria-resultas.txt",
        ["Plazas convocadas a resultas.", AVISO], columnas_conv, filas_conv(m.resultas))
    cuenta["F0011"] = escribe(
        carpeta, "F0011-oferta-vacantes.txt",
        ["Plazas ofertadas como vacantes. Solo cuenta el código; la denominación y la",
         "localidad son una ayuda para quien lee y no pasan al catálogo.", AVISO],
        "CodConvocatoria=1:5 Denominacion=- Localidad=-",
        [[p["codigo"], p["nombre"], p["localidad"]] for p in m.oferta_vacantes])
    cuenta["F0012"] = escribe(
        carpeta, "F0012-oferta-resultas.txt",
        ["Plazas ofertadas a resultas. Solo cuenta el código; la denominación y la",
         "localidad son una ayuda para quien lee y no pasan al catálogo.", AVISO],
        "CodConvocatoria=1:5 Denominacion=- Localidad=-",
        [[p["codigo"], p["nombre"], p["localidad"]] for p in m.oferta_resultas])
    cuenta["F0013"] = escribe(
        carpeta, "F0013-zonas-basicas.txt",
        ["Zonas básicas de salud. El nombre se guarda en la página de códigos 850.", AVISO],
        "CodArea=1:2 CodZona=3:2 Zona=5:50:cp850 CodProvincia=55:2 CodInstitucion=57:3",
        [list(z) for z in m.zonas])
    cuenta["F0014"] = escribe(
        carpeta, "F0014-areas.txt", ["Áreas sanitarias (distritos de atención primaria).", AVISO],
        "CodArea=1:2 CodProvincia=3:2 Area=5:50", [[c, p, n] for c, n, p in m.areas])
    cuenta["F0015"] = escribe(
        carpeta, "F0015-situaciones.txt",
        ["Situaciones administrativas. esOtras = 1: el solicitante escribe la suya.", AVISO],
        "CodSituacion=1:2 esOtras=3:1 Situacion=4:60", [list(s) for s in SITUACIONES])
    nombre_localidad = {c: n for c, n, _ in m.localidades}
    cuenta["F0016"] = escribe(
        carpeta, "F0016-centros-instituciones.txt",
        ["Localidades donde cada institución tiene centros. El tercer carácter del código",
         "de institución es a la vez el primero del de localidad. El nombre de la",
         "localidad no pasa al catálogo.", AVISO],
        "CodConsejeria=1:3 CodLocalidad=3:7 Localidad=-",
        [[i, l, nombre_localidad[l]] for i, l in m.centros])
    return m, cuenta


def main():
    carpeta = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    m, cuenta = escribe_todo(carpeta)
    for fichero, n in sorted(cuenta.items()):
        print("%s: %d" % (fichero, n))
    print("plazas: %d vacantes, %d resultas; ofertadas %d y %d" % (
        len(m.vacantes), len(m.resultas), len(m.oferta_vacantes), len(m.oferta_resultas)))


if __name__ == "__main__":
    main()
