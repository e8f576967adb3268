// Columns of kardex_movement, shared by the sales, annulments and the inventory screens.
#pragma once

#include "store/document_store.hpp"
#include "store/row_mapping.hpp"

namespace norvek::sandbox {

template <>
struct rows::Table<KardexMovement> {
  static constexpr const char* kName = "kardex_movement";
  static constexpr bool kKeyed = false;
  template <typename R, typename Visit>
  static void fields(R& k, Visit&& v) {
    v("company_id", k.company_id);
    v("period_id", k.period_id);
    v("warehouse_id", k.warehouse_id);
    v("proceso", k.proceso);
    v("item", k.item);
    v("base_product_id", k.base_product_id);
    v("product_id", k.product_id);
    v("origin_product_id", k.origin_product_id);
    v("cmovimiento", k.cmovimiento);
    v("ctipomovidesc", k.ctipomovidesc);
    v("ccodtipomov", k.ccodtipomov);
    v("document_id", k.document_id);
    v("purchase_id", k.purchase_id);
    v("cnumfactura", k.cnumfactura);
    v("anulado", k.anulado);
    v("es_equivalencia", k.es_equivalencia);
    v("factor", k.factor);
    v("qty_origin", k.qty_origin);
    v("qty_equiv", k.qty_equiv);
    v("ingreso", k.ingreso);
    v("salida", k.salida);
    v("stock_anterior", k.stock_anterior);
    v("stock_actual", k.stock_actual);
    v("fecha_hora", k.fecha_hora);
    v("cliente", k.cliente);
    v("direccion", k.direccion);
    v("total", k.total);
  }
};

}  // namespace norvek::sandbox
