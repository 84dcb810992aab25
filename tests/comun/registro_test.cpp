/*
 * Checks that the document and item records have their own sizes and column names, and that a
 * field written by constant can be read by name and the other way round.
 */
#include "comun/registro.h"

#include <gtest/gtest.h>

#include "comun/campos.h"

using namespace kestrova::comun;

TEST(Registro, EsquemasYBusquedaPorNombre) {
  Registro doc = Registro::documento();
  Registro item = Registro::item();
  EXPECT_EQ(doc.tamano(), 37u);
  EXPECT_EQ(item.tamano(), 38u);
  EXPECT_EQ(doc.nombre(0), "Fecha y hora de Emisión");
  EXPECT_EQ(doc.nombre(36), "Tarifa Portuaria");
  EXPECT_EQ(item.nombre(15), "Cantidad Preview");
  EXPECT_FALSE(doc.tiene("Cantidad Preview"));
  EXPECT_EQ(doc.buscar("Cantidad Preview"), nullptr);
  EXPECT_TRUE(es_vacio(doc[campo::TOTAL]));

  doc.poner(campo::TOTAL, 12.5);
  doc.poner("Serie", std::string("A"));  // un literal se comprueba como la constante
  EXPECT_EQ(doc.numero("Total"), 12.5);
  EXPECT_EQ(doc.texto(campo::SERIE), "A");
  // Reading a name the schema lacks gives an empty text, while writing through that field's
  // constant throws.
  EXPECT_EQ(doc.texto("Cantidad Preview"), "");
  EXPECT_THROW(doc.poner(campo::CANTIDAD_PREVIEW, 1.0), std::out_of_range);  // de otro esquema
  EXPECT_EQ(doc.esquema().indice_de_nombre("Serie"), 3u);
  EXPECT_EQ(doc.esquema().indice_de_nombre("No existe"), std::nullopt);
  // The leading columns must match in both schemas, so a shared index names the same field in
  // either record.
  for (std::size_t i = 0; i < campo::CAMPOS_COMUNES_ITEM; ++i) EXPECT_EQ(doc.nombre(i), item.nombre(i));
}
