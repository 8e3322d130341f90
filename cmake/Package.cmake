# `cpack` builds quillory_<version>_<arch>.deb from the install rules; the libraries it
# needs come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillory developers")
set(CPACK_PACKAGE_CONTACT "The Quillory developers <quillory@packages.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal letters from HTML templates, sent by e-mail")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quillory composes personal letters from HTML letter templates in English,
Spanish and French. Pick a template, fill in up to 27 labelled entry boxes,
choose a letter body and up to four pictures, and watch the assembled letter
while you type. The finished letter can be printed, previewed and saved as a
PDF, or sent as an HTML e-mail with its pictures inline to one address or to
a whole recipient list. A small HTML editor writes the letter bodies.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLORY_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see it: the X11 platform plugin.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
