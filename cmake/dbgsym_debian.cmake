# Se corre después de que CPack arma los paquetes (CPACK_POST_BUILD_SCRIPTS): deja
# el paquete de símbolos kestrova-dbgsym como los -dbgsym de Debian.
#   - CPack 3.25 escribe en su lista de sumas md5 las rutas de su carpeta de
#     trabajo en lugar de las del sistema instalado, y dpkg no podría comprobar
#     nada; se rehace con las rutas relativas a la raíz del paquete.
#   - Su carpeta de documentación es un enlace a la de kestrova (el paquete del que
#     depende en su misma versión), con su derecho de autor y su registro de cambios.
# Entra: CPACK_PACKAGE_FILES, la lista de paquetes armados.

foreach(paquete IN LISTS CPACK_PACKAGE_FILES)
  if(NOT paquete MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(trabajo "${paquete}.arreglo")
  file(REMOVE_RECURSE "${trabajo}")
  execute_process(COMMAND dpkg-deb -R "${paquete}" "${trabajo}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE archivos LIST_DIRECTORIES false RELATIVE "${trabajo}" "${trabajo}/usr/*")
  list(SORT archivos)
  set(sumas "")
  foreach(archivo IN LISTS archivos)
    file(MD5 "${trabajo}/${archivo}" suma)
    string(APPEND sumas "${suma}  ${archivo}\n")
  endforeach()
  file(WRITE "${trabajo}/DEBIAN/md5sums" "${sumas}")
  file(MAKE_DIRECTORY "${trabajo}/usr/share/doc")
  file(CREATE_LINK kestrova "${trabajo}/usr/share/doc/kestrova-dbgsym" SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${trabajo}" "${paquete}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${trabajo}")
endforeach()
