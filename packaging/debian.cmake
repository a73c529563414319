# The Debian package velnor: the program folder /usr/lib/velnor, the commands velnor,
# velnor-cli and velnor-mfpsim in /usr/bin, and the desktop entry, icons, metainfo, manual
# pages, copyright, changelog and example systemd user units in /usr/share. Built with
# `cpack -G DEB` in the build folder; scripts/test checks it with lintian.

set(CPACK_PACKAGE_NAME velnor)
# A native package: its version is the project's, as velnor-cli --version and the About box
# show it.
set(CPACK_PACKAGE_VERSION ${VELNOR_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Arvenco")
set(CPACK_PACKAGE_CONTACT "${VELNOR_MAINTAINER_NAME} <${VELNOR_MAINTAINER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "save scanned documents from the storage boxes of an office MFP")
# The extended description (cpack puts the summary above it), wrapped to fit an 80-column
# terminal; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velnor lists the storage boxes of an office multi-function printer/scanner
(found by a network search, typed as an address, or attached by USB),
previews the scanned documents in them and saves a document or a page range
into a local folder: colour as one PDF or one JPEG a page, black-and-white as
one PDF or one multi-page TIFF, optionally deleting it from the box afterwards.

The command velnor-cli does the same work without a window, for scripts and
timers, and can make searchable PDFs. The command velnor-mfpsim plays an MFP
on this computer, to try both without a device.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velnor)

set(CPACK_GENERATOR DEB)
# Installed into /usr through DESTDIR, so that the links and the desktop entry name the final
# paths rather than the staging folder's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Shared libraries the files link against (Qt, libcurl, Tesseract, Leptonica, libqpdf, ...) are
# found with their versions by dpkg-shlibdeps. Named here is only what is loaded at run time,
# which it cannot see: Qt's platform plugins (windows), its image plugins (the TIFF preview),
# and the English and orientation data of text recognition; other languages are suggested.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, tesseract-ocr-eng, tesseract-ocr-osd")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tesseract-ocr-deu, tesseract-ocr-fra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package needs no maintainer scripts. cpack would write a postinst and a postrm that run
# ldconfig, because the program folder lies under /usr/lib; but the libraries there are private
# to the program (found through its run path), so the linker cache has nothing to learn. Naming
# the two scripts as extra control files that do not exist turns that off and adds nothing.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/no-maintainer-scripts/postinst"
    "${CMAKE_CURRENT_LIST_DIR}/no-maintainer-scripts/postrm")

include(CPack)
