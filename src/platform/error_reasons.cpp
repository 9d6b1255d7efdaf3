/*
 * Turns a Windows error code carried by Status into the French reason the installer's messages
 * quote, with one case per WinError enumerator and a general reason for any other code.
 */
#include "platform/platform.h"

namespace morv {

// The uint32_t is cast to the enum; a value naming no enumerator, such as 7, matches no case and
// reaches the final return.
const char* ErrorReason(uint32_t code) {
  // No default: the compiler points out a code added above without its reason.
  switch (static_cast<WinError>(code)) {
    // Code 0 comes only from a Status that succeeded, since Status::Error turns 0 into
    // kErrorGenFailure.
    case kErrorSuccess:
      return "opération réussie";
    case kErrorFileNotFound:
      return "fichier introuvable";
    case kErrorPathNotFound:
      return "chemin d'accès introuvable";
    case kErrorTooManyOpenFiles:
      return "trop de fichiers ouverts";
    case kErrorAccessDenied:
      return "accès refusé";
    case kErrorInvalidHandle:
      return "descripteur de fichier non valide";
    case kErrorNotEnoughMemory:
      return "mémoire insuffisante";
    case kErrorInvalidDrive:
      return "lecteur introuvable";
    case kErrorNotSameDevice:
      return "impossible de déplacer le fichier vers un autre lecteur";
    case kErrorNoMoreFiles:
      return "aucun autre fichier";
    case kErrorWriteProtect:
      return "le disque est protégé en écriture";
    case kErrorNotReady:
      return "le périphérique n'est pas prêt";
    case kErrorCrc:
      return "erreur de données, le disque est peut-être sale ou rayé";
    case kErrorSeek:
      return "zone introuvable sur le disque";
    case kErrorWriteFault:
      return "erreur d'écriture sur le périphérique";
    case kErrorReadFault:
      return "erreur de lecture sur le périphérique";
    // Also the reason shown for a Status made by Status::Error(0).
    case kErrorGenFailure:
      return "le périphérique ne fonctionne pas correctement";
    case kErrorSharingViolation:
      return "fichier utilisé par un autre programme";
    case kErrorHandleEof:
      return "fin de fichier atteinte";
    case kErrorNotSupported:
      return "opération non prise en charge";
    // btVAClick in usave.cpp tests FullPath's result for this code and refuses the folder at once.
    case kErrorBadNetPath:
      return "chemin réseau introuvable";
    case kErrorUnexpectedNetwork:
      return "erreur réseau inattendue";
    case kErrorNetNameDeleted:
      return "le nom réseau n'est plus disponible";
    case kErrorBadNetName:
      return "nom de partage réseau introuvable";
    // Two codes for a name already present: CopyFileTo with failIfExists reports 80, while
    // MakeFolder and RenameFile report 183.
    case kErrorFileExists:
      return "le fichier existe déjà";
    case kErrorInvalidParameter:
      return "paramètre incorrect";
    case kErrorDiskFull:
      return "espace insuffisant sur le disque";
    case kErrorInvalidName:
      return "nom de fichier ou de dossier incorrect";
    case kErrorModNotFound:
      return "module introuvable";
    case kErrorProcNotFound:
      return "point d'entrée introuvable dans le module";
    case kErrorDirNotEmpty:
      return "le dossier n'est pas vide";
    case kErrorBadPathname:
      return "chemin d'accès incorrect";
    case kErrorAlreadyExists:
      return "un fichier de ce nom existe déjà";
    case kErrorFilenameExcedRange:
      return "nom de fichier trop long";
    case kErrorDirectory:
      return "nom de dossier incorrect";
    case kErrorIoDevice:
      return "erreur d'entrée/sortie sur le périphérique";
    case kErrorDeviceNotConnected:
      return "le périphérique n'est pas connecté";
    // GetNetworkConnection fails with this code while still giving the remembered name.
    case kErrorConnectionUnavailable:
      return "lecteur réseau mémorisé mais non connecté";
    case kErrorNoNetOrBadPath:
      return "réseau absent ou chemin réseau incorrect";
    case kErrorNetworkUnreachable:
      return "emplacement réseau inaccessible";
    case kErrorNotConnected:
      return "connexion réseau absente";
    case kErrorNotAReparsePoint:
      return "le fichier n'est pas un point d'analyse";
    // The only program-defined code here; bit 29 keeps it apart from every system code.
    case kErrorShellFailure:
      return "échec de l'objet raccourci du système";
  }
  // Reached for every code without a case, e.g. 7 or 0x20000002.
  return "erreur inconnue";
}

}  // namespace morv
