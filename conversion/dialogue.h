// Every text the user sees, spelled exactly as shown on the console.
#pragma once

#include <string_view>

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

}  // namespace fdfcut
