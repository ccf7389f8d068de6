// Every text the user sees, spelled exactly as shown on the console.
#pragma once

#include <string_view>

#include "channels/console.h"

namespace fdfcut {

inline constexpr std::string_view GREETING_LINE = "                  BONJOUR,";
inline constexpr std::string_view PURPOSE_LINE =
    "POUR CONVERTIR LE FICHIER TXT EN PLUSIEURS FDF ";  // ends with a space
inline constexpr std::string_view WHERE_LINE =
    "EXECUTER LE PRESENT PROGRAMME DANS LE MEME REPERTOIRE OU DOSSIER QUE LE";
inline constexpr std::string_view PROMISE_LINE =
    "FICHIER A CONVERTIR. OK ! ALORS OUBLIEZ LA SAISIE FASTIDIEUSE !!";
inline constexpr std::string_view QUESTION_LINE =
    "DONNEZ-MOI LE NOM DU FICHIER A COUPER (FORMAT 8 LETTRES.TXT) : ";  // ends with a space

// The welcome screen, line by line; the empty lines space it out.
inline constexpr std::string_view WELCOME_LINES[] = {
    GREETING_LINE, "", "", PURPOSE_LINE, WHERE_LINE, PROMISE_LINE, "", "", QUESTION_LINE,
};

// Fixed text: "xx" stands for the piece number and is never replaced.
inline constexpr std::string_view OUTPUT_NAMES_LINE =
    "NOM DE FICHIER(S) EN SORTIE : pdfxx.fdf ";  // ends with a space
inline constexpr std::string_view NOT_FOUND_MESSAGE =
    "FICHIER NON TROUVE. IL DOIT SE TROUVER DANS LE MEME REPERTOIRE QUE LE CONVERTISSEUR !";
inline constexpr std::string_view CLOSING_MESSAGE =
    "VOILA. IL N Y A PLUS QU A IMPRIMER LES FICHIERS";

// More than one argument, on the standard error.
inline constexpr std::string_view ONE_NAME_ONLY = "DONNEZ UN SEUL NOM DE FICHIER";

// The cut by whole forms, asked for by name.
inline constexpr std::string_view WHOLE_FORMS_OPTION = "--whole-forms";
// The option with --help, --version or itself again, on the standard error.
inline constexpr std::string_view OPTION_WITH_A_NAME_ONLY =
    "--whole-forms SE DONNE SEUL OU AVEC UN NOM DE FICHIER";
// In place of the close-window line, where the cut by whole forms would mend
// what the cut made.
inline constexpr std::string_view WHOLE_FORMS_KEY_PROMPT =
    "\r\nAPPUYEZ SUR F POUR COUPER PAR FORMULAIRES ENTIERS,\r\n"
    "SUR UNE AUTRE TOUCHE POUR FERMER CETTE FENETRE\r\n";

// fdfcut --help (and /? on Windows).
inline constexpr std::string_view HELP_LINES[] = {
    "FDFCUT COUPE UN FICHIER TXT DE FORMULAIRES FDF EN pdf1.fdf, pdf2.fdf, ...",
    "",
    "  fdfcut            DEMANDE LE NOM DU FICHIER, QUI EST DANS LE DOSSIER COURANT",
    "                    (79 CARACTERES AU PLUS, SANS GUILLEMETS, AVEC L EXTENSION)",
    "  fdfcut FICHIER    COUPE CE FICHIER (WINDOWS : DEPOSEZ-LE SUR fdfcut.exe)",
    "  fdfcut --whole-forms [FICHIER]",
    "                    COUPE PAR FORMULAIRES ENTIERS, SELON LEUR SYNTAXE FDF",
    "  fdfcut --version  DONNE LA VERSION",
    "",
    "LES MORCEAUX VONT DANS LE DOSSIER DU FICHIER DONNE EN ARGUMENT (DEPOSE),",
    "DANS LE DOSSIER COURANT POUR UN NOM TAPE OU ENVOYE PAR UN TUBE.",
    "UN NOM VIDE (ENTREE SEULE) COUPE CE QUI EST TAPE ENSUITE.",
    "DES LIGNES ATTENTION SIGNALENT LES MORCEAUX QUI NE SONT PAS UN FORMULAIRE",
    "ENTIER, AVEC LA CAUSE, ET CEUX QUI RESTENT D UN DECOUPAGE PRECEDENT.",
    "MANUEL : man fdfcut (WINDOWS : LISEZMOI.TXT ET fdfcut.txt)",
};

// fdfcut --version.
inline constexpr std::string_view VERSION_LINES[] = {"fdfcut " FDFCUT_VERSION};

// What the cut made, on the standard error after the closing message; the
// piece names and counts go between the parts.
inline constexpr std::string_view WARNING = "ATTENTION : ";  // ends with a space
inline constexpr std::string_view HOLDS_NO_FORM = " NE CONTIENT AUCUN FORMULAIRE";
inline constexpr std::string_view HOLDS_PART_OF_A_FORM = " NE CONTIENT PAS UN FORMULAIRE ENTIER";
// Why pieces are not whole forms, one line per cause found.
inline constexpr std::string_view PERCENT_CUTS_A_FORM =
    "UN SIGNE % DANS UNE VALEUR COUPE UN FORMULAIRE EN DEUX";
inline constexpr std::string_view PERCENT_IN_A_STREAM_LINE =
    "UN SIGNE % DANS DES DONNEES BINAIRES COUPE UN FORMULAIRE EN DEUX";
inline constexpr std::string_view MARKER_IN_A_VALUE_LINE =
    "UN %%EOF DANS UNE VALEUR OU DES DONNEES BINAIRES COUPE UN FORMULAIRE EN DEUX";
inline constexpr std::string_view COMMENT_CUTS_A_FORM =
    "UNE LIGNE DE COMMENTAIRE (%) COUPE UN FORMULAIRE EN DEUX";
inline constexpr std::string_view UPDATE_CUTS_A_FORM =
    "UNE MISE A JOUR SUIT LE %%EOF D UN FORMULAIRE : SON MORCEAU GARDE L ANCIENNE VERSION";
inline constexpr std::string_view MISSING_MARKER_LINE =
    "UN FORMULAIRE SANS %%EOF EST DANS LE MEME MORCEAU QUE LE SUIVANT";
inline constexpr std::string_view BYTES_BEFORE_FORM_LINE =
    "DES OCTETS ENTRE DEUX FORMULAIRES COUPENT LE SUIVANT EN DEUX";
inline constexpr std::string_view CODE_26_CUTS_A_FORM =
    "UN CODE 26 DANS UN FORMULAIRE LE COUPE EN DEUX";
// Forms that their writer broke: no cut mends them, so no way out follows.
inline constexpr std::string_view VALUE_LEFT_OPEN_LINE =
    "UNE VALEUR JAMAIS FERMEE ABIME CE FORMULAIRE : UN LECTEUR PEUT LE REFUSER, "
    "EXPORTEZ-LE DE NOUVEAU";
inline constexpr std::string_view STREAM_LEFT_OPEN_LINE =
    "DES DONNEES BINAIRES SANS endstream ABIMENT CE FORMULAIRE : EXPORTEZ-LE DE NOUVEAU";
inline constexpr std::string_view LENGTH_UNCHECKED_LINE =
    "UN /Length FAUX DE PLUS DE 512 KO : CE MORCEAU PEUT TENIR PLUSIEURS FORMULAIRES";
inline constexpr std::string_view CODE_26_STOPPED_THE_CUT =
    "ATTENTION : UN CODE 26 A ARRETE LE DECOUPAGE, DES FORMULAIRES LE SUIVENT";
// Then the input's name as given, after a space and quoted for the shell,
// unless it was the standard input.
inline constexpr std::string_view WHOLE_FORMS_COMMAND =
    "POUR DES FORMULAIRES ENTIERS : fdfcut --whole-forms";
// In its place where no quoting makes the name safe to paste.
inline constexpr std::string_view WHOLE_FORMS_AFTER_RENAMING =
    "POUR DES FORMULAIRES ENTIERS : RENOMMEZ LE FICHIER SANS \" NI % NI ! NI CARACTERE DE "
    "CONTROLE, PUIS fdfcut --whole-forms NOUVEAU-NOM";
inline constexpr std::string_view BYTES_OUTSIDE_FORMS =
    " OCTETS HORS DES FORMULAIRES NE SONT DANS AUCUN FICHIER";  // after the count
inline constexpr std::string_view NO_FDF_FORM_WARNING =
    "ATTENTION : CE FICHIER NE CONTIENT AUCUN FORMULAIRE FDF";
inline constexpr std::string_view UTF16_WARNING =
    "ATTENTION : CE FICHIER EST EN UTF-16 : EXPORTEZ-LE SANS CONVERSION "
    "(cmd /c type OU copy /b, PAS Get-Content)";
inline constexpr std::string_view XFDF_WARNING =
    "ATTENTION : CE FICHIER EST EN XFDF (XML), PAS EN FDF : EXPORTEZ LES FORMULAIRES EN FDF";
inline constexpr std::string_view AND_OTHERS_BEFORE = "ET ";              // ends with a space
inline constexpr std::string_view AND_OTHERS_AFTER = " AUTRES FICHIERS";  // begins with one
inline constexpr std::string_view COMES_FROM_BEFORE = " VIENT D UN DECOUPAGE PRECEDENT";
inline constexpr std::string_view THROUGH = " A ";
inline constexpr std::string_view COME_FROM_BEFORE = " VIENNENT D UN DECOUPAGE PRECEDENT";
// Where the cut by whole forms, asked for with F, would need names that
// files the first cut did not write hold: it makes no piece.
inline constexpr std::string_view IS_IN_THE_WAY = " GENE LE DECOUPAGE PAR FORMULAIRES ENTIERS";
inline constexpr std::string_view ARE_IN_THE_WAY = " GENENT LE DECOUPAGE PAR FORMULAIRES ENTIERS";
inline constexpr std::string_view MOVE_THEM_AWAY =
    "AUCUN MORCEAU N A ETE REFAIT : DEPLACEZ CES FICHIERS, PUIS COUPEZ DE NOUVEAU";

// After the break key's echo (or alone after another interruption), when
// it landed while a piece was written: its file is removed, or, where it
// could not be, named as not whole.
inline constexpr std::string_view WAS_UNFINISHED = " ETAIT INCOMPLET, IL EST SUPPRIME";
inline constexpr std::string_view IS_UNFINISHED = " EST INCOMPLET";

// What the console shows by itself: the break key's echo, the line that
// keeps a console window of the program's own open, and the line after a
// failure report (ERREUR : pdf1.fdf NE PEUT PAS ETRE CREE : ACCES REFUSE).
inline constexpr ConsoleTexts CONSOLE_TEXTS = {
    .breakEcho = "^C",
    .lineEnd = "\r\n",
    .closeWindowPrompt = "\r\nAPPUYEZ SUR UNE TOUCHE POUR FERMER CETTE FENETRE\r\n",
    .failure =
        {
            .opening = "ERREUR : ",
            .standardInput = "L ENTREE STANDARD",
            .standardOutput = "LA SORTIE STANDARD",
            .cannotBe = " NE PEUT PAS ETRE ",
            .opened = "OUVERT",
            .created = "CREE",
            .read = "LU",
            .written = "ECRIT",
            .closed = "FERME",
            .removed = "SUPPRIME",
            .feminine = "E",
            .because = " : ",
            .accessDenied = "ACCES REFUSE",
            .diskFull = "DISQUE PLEIN",
            .readOnlyDisk = "DISQUE PROTEGE EN ECRITURE",
            .folderInTheWay = "UN DOSSIER PORTE CE NOM",
            .fileInUse = "FICHIER EN COURS D UTILISATION",
            .notFound = "FICHIER OU DOSSIER INTROUVABLE",
            .nameTooLong = "NOM TROP LONG",
            .fileTooLarge = "FICHIER TROP GRAND",
            .notAFile = "CE N EST PAS UN FICHIER ORDINAIRE",
            .changed = "IL A CHANGE PENDANT LE DECOUPAGE",
            .otherCause = "ERREUR SYSTEME ",
        },
};

}  // namespace fdfcut
