#!/usr/bin/env python3
"""Writes the meter variable tables (meters/teleinfo/meter_catalogue_tables.cpp)
from their compact text form (meters/teleinfo/meter_catalogue.txt).

Each line of the text is one table:

  - Table X, meter type(s) ... (N variables; options of the type: ...): rows.

and each row, separated by "; ", is

  index LABEL [Offset/Octet] kKIND [unit] [[oA,B T P3]]     (tele-information)
  index (description) [Offset/Octet] kKIND [unit] [...]      (Euridis)

Offset/Octet default to 0/1; "o" lists the options that offer the variable
(none: every option of the type), "T" the timestamp bit (16), "P3" the
three-phase bit (17).

The script checks that the rows of each table run 0..N-1 and that their
count is the N of the heading; the generated source repeats each count in a
static_assert, so an edit of the generated file that loses a row fails the
build. Run once after a change of the text:

  python3 tools/gen_meter_catalogue.py meters/teleinfo/meter_catalogue.txt \
      meters/teleinfo/meter_catalogue_tables.cpp
"""

import re
import sys

HEADING = re.compile(r"^- Table ([A-N]), meter types? .*?\((\d+) variables; options of the type: ([^)]*)\): (.*)\.$")
ROW = re.compile(r"^(\d+) (\(.*\)|\S+)(?: (\d+)/(\d+))? k(\d)(?: ([^\[]+?))?(?: \[([^\]]*)\])?$")

# Titles of new points for the tele-information labels everyone meets; any
# other label titles its point by itself.
TITLES = {
    "ADCO": "Adresse du compteur",
    "ADSC": "Adresse secondaire du compteur",
    "OPTARIF": "Option tarifaire",
    "ISOUSC": "Intensité souscrite",
    "BASE": "Index option Base",
    "HCHC": "Index heures creuses",
    "HCHP": "Index heures pleines",
    "EJPHN": "Index EJP heures normales",
    "EJPHPM": "Index EJP heures de pointe mobile",
    "BBRHCJB": "Index heures creuses jours bleus",
    "BBRHPJB": "Index heures pleines jours bleus",
    "BBRHCJW": "Index heures creuses jours blancs",
    "BBRHPJW": "Index heures pleines jours blancs",
    "BBRHCJR": "Index heures creuses jours rouges",
    "BBRHPJR": "Index heures pleines jours rouges",
    "PEJP": "Préavis début EJP",
    "PTEC": "Période tarifaire en cours",
    "DEMAIN": "Couleur du lendemain",
    "IINST": "Intensité instantanée",
    "IINST1": "Intensité instantanée phase 1",
    "IINST2": "Intensité instantanée phase 2",
    "IINST3": "Intensité instantanée phase 3",
    "ADPS": "Avertissement de dépassement",
    "IMAX": "Intensité maximale appelée",
    "IMAX1": "Intensité maximale phase 1",
    "IMAX2": "Intensité maximale phase 2",
    "IMAX3": "Intensité maximale phase 3",
    "PMAX": "Puissance maximale triphasée",
    "PAPP": "Puissance apparente",
    "HHPHC": "Horaire heures pleines/creuses",
    "MOTDETAT": "Mot d'état du compteur",
    "PPOT": "Présence des potentiels",
    "ADIR1": "Dépassement intensité phase 1",
    "ADIR2": "Dépassement intensité phase 2",
    "ADIR3": "Dépassement intensité phase 3",
    "GAZ": "Index gaz",
    "AUTRE": "Index autre fluide",
    "VTIC": "Version de la TIC",
    "DATE": "Date et heure courantes",
    "NGTF": "Nom du calendrier tarifaire",
    "LTARF": "Libellé tarif en cours",
    "EAST": "Energie active soutirée totale",
    "EAIT": "Energie active injectée totale",
    "PREF": "Puissance de référence",
    "PCOUP": "Puissance de coupure",
    "SINSTS": "Puissance apparente soutirée",
    "SINSTI": "Puissance apparente injectée",
    "STGE": "Registre de statuts",
    "MSG1": "Message court",
    "MSG2": "Message ultra court",
    "PRM": "Point de référence mesure",
    "RELAIS": "Etat des relais",
    "NTARF": "Numéro index tarifaire en cours",
    "NJOURF": "Numéro du jour en cours",
    "NJOURF+1": "Numéro du prochain jour",
    "PJOURF+1": "Profil du prochain jour",
    "PPOINTE": "Profil du prochain jour pointe",
    "JAUNE": "Date et heure",
    "PTCOUR1": "Période tarifaire en cours",
    "PTCOUR": "Période tarifaire en cours",
    "DATECOUR": "Date et heure courantes",
    "PREAVIS": "Préavis",
    "MODE": "Mode",
    "CONTRAT": "Contrat",
    "PS": "Puissance souscrite",
    "TGPHI": "Tangente phi",
    "U10MN": "Tension moyenne sur 10 min",
}
# Several rows of table A share the label JAUNE: name its fields.
JAUNE_FIELDS = {0: "Date et heure", 4: "Poste tarifaire"}


def c_string(text):
    out = []
    for byte in text.encode("cp1252"):
        if byte < 0x20 or byte >= 0x7F or byte in (0x22, 0x5C):
            out.append("\\x%02X\"\"" % byte)
        else:
            out.append(chr(byte))
    return '"' + "".join(out) + '"'


def parse_row(text, table):
    m = ROW.match(text.strip())
    if not m:
        raise SystemExit("table %s: cannot read row %r" % (table, text))
    index, key, offset, octet, kind, unit, flags = m.groups()
    mask = 0
    for flag in (flags or "").split():
        if flag == "T":
            mask |= 1 << 16
        elif flag == "P3":
            mask |= 1 << 17
        elif flag.startswith("o"):
            for option in flag[1:].split(","):
                if option not in ("", "-"):
                    mask |= 1 << int(option)
        else:
            raise SystemExit("table %s row %s: unknown flag %r" % (table, index, flag))
    if key.startswith("("):
        label, description = "", key[1:-1]
    else:
        label = key
        description = TITLES.get(label, label)
        if label == "JAUNE" and int(offset or 0) in JAUNE_FIELDS:
            description = JAUNE_FIELDS[int(offset or 0)]
        elif int(offset or 0) > 0:
            # A later field of a group that holds several values.
            description = "%s champ %d" % (label, int(offset) + 1)
    return {
        "index": int(index), "label": label, "description": description,
        "offset": int(offset or 0), "octet": int(octet or 1), "kind": int(kind),
        "unit": (unit or "").strip(), "mask": mask,
    }


def parse(path):
    tables = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            m = HEADING.match(line)
            if not m:
                raise SystemExit("cannot read table heading: %r" % line[:80])
            name, count, _options, body = m.groups()
            rows = [parse_row(r, name) for r in re.split(r";\s(?=\d+ )", body)]
            for position, row in enumerate(rows):
                if row["index"] != position:
                    raise SystemExit("table %s: row %d carries index %d" % (name, position, row["index"]))
                if len(row["unit"]) > 7 or len(row["label"]) > 15 or len(row["description"]) > 63:
                    raise SystemExit("table %s row %d: a text is too long" % (name, position))
            if len(rows) != int(count):
                raise SystemExit("table %s: %d rows, its heading says %s" % (name, len(rows), count))
            tables.append((name, int(count), rows))
    return tables


def write(tables, path):
    lines = [
        "// Generated by tools/gen_meter_catalogue.py from meter_catalogue.txt: do not edit.",
        "#include <iterator>",
        "",
        "#include \"meters/teleinfo/meter_catalogue.h\"",
        "",
        "namespace meter_catalogue_tables {",
        "",
    ]
    for name, count, rows in tables:
        # The declaration gives the const table external linkage.
        lines.append("extern const TMeterVariable kTable%s[%d];" % (name, count))
        lines.append("const TMeterVariable kTable%s[] = {" % name)
        for r in rows:
            lines.append("    {%d, %d, %d, %s, 0x%05Xu, %s, %s}," % (
                r["offset"], r["octet"], r["kind"], c_string(r["unit"]), r["mask"],
                c_string(r["label"]), c_string(r["description"])))
        lines.append("};")
        lines.append("static_assert(std::size(kTable%s) == %d);" % (name, count))
        lines.append("")
    lines.append("}  // namespace meter_catalogue_tables")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: gen_meter_catalogue.py TABLES.txt OUT.cpp")
    tables = parse(sys.argv[1])
    write(tables, sys.argv[2])
    print("%d tables, %d variables" % (len(tables), sum(c for _, c, _ in tables)))


if __name__ == "__main__":
    main()
