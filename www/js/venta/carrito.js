// The one cart object of the page, shared by every piece of the sale module.
import { UI } from '../../UI.js';

export const ui = new UI();
